// Native dialogs in place of the web view's alert and confirm. alert returns at once without
// waiting for the dialog; confirm returns a promise of the user's choice, not a boolean.
(() => {
  "use strict";
  const internals = window.__BRENVO_INTERNALS__;
  if (internals === undefined) return;
  const invoke = internals.invoke;
  const StringCtor = String;

  const text = (args) => (args.length === 0 ? "" : StringCtor(args[0]));

  window.alert = function alert(message) {
    invoke("plugin:dialog|message", { message: text(arguments) }).catch(() => {});
  };

  window.confirm = function confirm(message) {
    return invoke("plugin:dialog|confirm", { message: text(arguments) });
  };
})();
