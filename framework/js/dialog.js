// Page API of the dialog plugin: __BRENVO__.dialog.
(() => {
  "use strict";
  const api = window.__BRENVO__;
  if (api === null || typeof api !== "object" || Object.prototype.hasOwnProperty.call(api, "dialog")) return;
  const invoke = api.core.invoke;
  const call = (command, args) => invoke(`plugin:dialog|${command}`, args);

  // `options` is the title as text, or {title, kind, okLabel, cancelLabel}; kind is "info",
  // "warning" or "error".
  function messageArgs(message, options, withCancel) {
    const o = typeof options === "string" ? { title: options } : options ?? {};
    const args = { message: String(message) };
    for (const key of withCancel ? ["title", "kind", "okLabel", "cancelLabel"] : ["title", "kind", "okLabel"]) {
      if (o[key] !== undefined) args[key] = o[key];
    }
    return args;
  }

  // open: {title, defaultPath, filters: [{name, extensions}], multiple, directory, recursive};
  // save: {title, defaultPath, filters}. Both reply with the chosen path(s) or null.
  const dialog = Object.freeze({
    ask: (message, options) => call("ask", messageArgs(message, options, true)),
    confirm: (message, options) => call("confirm", messageArgs(message, options, true)),
    message: (message, options) => call("message", messageArgs(message, options, false)),
    open: (options = {}) => call("open", { options }),
    save: (options = {}) => call("save", { options }),
  });

  Object.defineProperty(api, "dialog", { value: dialog, writable: false, enumerable: false, configurable: false });
})();
