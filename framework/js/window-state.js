// Page API of the window-state plugin: __BRENVO__.windowState.
(() => {
  "use strict";
  const api = window.__BRENVO__;
  if (api === null || typeof api !== "object" || Object.prototype.hasOwnProperty.call(api, "windowState")) return;
  const invoke = api.core.invoke;
  const call = (command, args) => invoke(`plugin:window-state|${command}`, args);

  const StateFlags = Object.freeze({
    SIZE: 1,
    POSITION: 2,
    MAXIMIZED: 4,
    VISIBLE: 8,
    DECORATIONS: 16,
    FULLSCREEN: 32,
    ALL: 63,
  });

  const windowState = Object.freeze({
    StateFlags,
    // The name of the file the plugin keeps its records in.
    filename: () => call("filename"),
    // Applies the remembered state of the window `label` (null: the calling page's window).
    restoreState: (label, flags = StateFlags.ALL) => call("restore_state", { label: label ?? null, flags }),
    restoreStateCurrent: (flags = StateFlags.ALL) => call("restore_state", { label: null, flags }),
    // Writes the records of every tracked window now rather than at exit.
    saveWindowState: (flags = StateFlags.ALL) => call("save_window_state", { flags }),
  });

  Object.defineProperty(api, "windowState", { value: windowState, writable: false, enumerable: false, configurable: false });
})();
