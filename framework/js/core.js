// The framework's page API: window.__BRENVO__. Every function ends in a command call
// "plugin:<module>|<command>" through the framework's internal invoke function (or through the
// page's own mock, see `mocks`). Replies and errors are passed on as the native side gives them;
// an error is always its text.
(() => {
  "use strict";
  const internals = window.__BRENVO_INTERNALS__;
  if (internals === undefined || Object.prototype.hasOwnProperty.call(window, "__BRENVO__")) return;
  const { callback, unregisterCallback } = internals;
  const freeze = Object.freeze;

  const errorText = (error) =>
    typeof error === "string" ? error : error instanceof Error ? error.message : String(error);

  // ---- core ---------------------------------------------------------------------------------

  let mockHandler = null;

  function invoke(cmd, args = {}, options) {
    if (mockHandler === null) return internals.invoke(cmd, args, options);
    const handler = mockHandler;
    return Promise.resolve()
      .then(() => handler(cmd, args, options))
      .catch((error) => Promise.reject(errorText(error)));
  }

  const call = (module, command, args) => invoke(`plugin:${module}|${command}`, args);
  const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());
  const bytesArray = (bytes) =>
    Array.from(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes);

  // A native object that lives until it is closed, named by its resource id.
  class Resource {
    #rid;
    constructor(rid) {
      this.#rid = rid;
    }
    get rid() {
      return this.#rid;
    }
    close() {
      return call("resources", "close", { rid: this.#rid });
    }
  }

  const core = freeze({ invoke, Resource });

  // ---- dpi ----------------------------------------------------------------------------------

  class LogicalSize {
    constructor(width, height) {
      Object.assign(this, { width, height });
    }
    get type() {
      return "Logical";
    }
    toPhysical(scale) {
      return new PhysicalSize(Math.round(this.width * scale), Math.round(this.height * scale));
    }
    toJSON() {
      return { type: this.type, width: this.width, height: this.height };
    }
  }

  class PhysicalSize {
    constructor(width, height) {
      Object.assign(this, { width, height });
    }
    get type() {
      return "Physical";
    }
    toLogical(scale) {
      return new LogicalSize(this.width / scale, this.height / scale);
    }
    toJSON() {
      return { type: this.type, width: this.width, height: this.height };
    }
  }

  class LogicalPosition {
    constructor(x, y) {
      Object.assign(this, { x, y });
    }
    get type() {
      return "Logical";
    }
    toPhysical(scale) {
      return new PhysicalPosition(Math.round(this.x * scale), Math.round(this.y * scale));
    }
    toJSON() {
      return { type: this.type, x: this.x, y: this.y };
    }
  }

  class PhysicalPosition {
    constructor(x, y) {
      Object.assign(this, { x, y });
    }
    get type() {
      return "Physical";
    }
    toLogical(scale) {
      return new LogicalPosition(this.x / scale, this.y / scale);
    }
    toJSON() {
      return { type: this.type, x: this.x, y: this.y };
    }
  }

  const dpi = freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });
  const physicalSize = (s) => (s == null ? s : new PhysicalSize(s.width, s.height));
  const physicalPosition = (p) => (p == null ? p : new PhysicalPosition(p.x, p.y));

  // ---- event --------------------------------------------------------------------------------

  // `target` names the window whose events are wanted; with none, the page hears the events for all
  // and those for its own window. A listener gets {event, id, payload}.
  async function listen(event, handler, options = {}) {
    const handlerId = callback(handler);
    let eventId;
    try {
      eventId = await call("event", "listen", { event, target: options.target ?? null, handler: handlerId });
    } catch (error) {
      unregisterCallback(handlerId);
      throw error;
    }
    return () => {
      unregisterCallback(handlerId);
      return call("event", "unlisten", { event, eventId });
    };
  }

  async function once(event, handler, options = {}) {
    let stop = null;
    let fired = false;
    stop = await listen(event, (e) => {
      if (fired) return;
      fired = true;
      if (stop) stop();
      handler(e);
    }, options);
    if (fired) stop();
    return stop;
  }

  // The events that the framework emits about a window, to that window's listeners.
  const WindowEvent = freeze({
    MOVED: "window:moved", RESIZED: "window:resized", FOCUS_CHANGED: "window:focus-changed",
    SCALE_CHANGED: "window:scale-changed", THEME_CHANGED: "window:theme-changed",
    DESTROYED: "window:destroyed", CREATED: "window:created",
  });

  const event = freeze({
    WindowEvent,
    listen,
    once,
    emit: (name, payload) => call("event", "emit", { event: name, payload }),
    emitTo: (target, name, payload) => call("event", "emit_to", { target, event: name, payload }),
  });

  // ---- image --------------------------------------------------------------------------------

  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await call("image", "new", { rgba: bytesArray(rgba), width, height }));
    }
    static async fromBytes(bytes) {
      return new Image(await call("image", "from_bytes", { bytes: bytesArray(bytes) }));
    }
    static async fromPath(path) {
      return new Image(await call("image", "from_path", { path }));
    }
    async rgba() {
      return new Uint8Array(await call("image", "rgba", { rid: this.rid }));
    }
    size() {
      return call("image", "size", { rid: this.rid });
    }
  }

  // An icon argument: an Image by its resource id, a path as text, or the file's bytes.
  const iconArg = (icon) =>
    icon == null ? null : icon instanceof Image ? icon.rid : typeof icon === "string" ? icon : bytesArray(icon);

  const image = freeze({ Image });

  // ---- app ----------------------------------------------------------------------------------

  const app = freeze({
    version: () => call("app", "version"),
    name: () => call("app", "name"),
    identifier: () => call("app", "identifier"),
    frameworkVersion: () => call("app", "framework_version"),
    bundleType: () => call("app", "bundle_type"),
    supportsMultipleWindows: () => call("app", "supports_multiple_windows"),
    show: () => call("app", "app_show"),
    hide: () => call("app", "app_hide"),
    async defaultWindowIcon() {
      const rid = await call("app", "default_window_icon");
      return rid == null ? null : new Image(rid);
    },
    setTheme: (theme) => call("app", "set_app_theme", { theme: theme ?? null }),
    setDockVisibility: (visible) => call("app", "set_dock_visibility", { visible }),
    fetchDataStoreIdentifiers: () => call("app", "fetch_data_store_identifiers"),
    removeDataStore: (identifier) => call("app", "remove_data_store", { identifier }),
    async registerListener(event, handler) {
      const handlerId = callback(handler);
      let id;
      try {
        id = await call("app", "register_listener", { event, handler: handlerId });
      } catch (error) {
        unregisterCallback(handlerId);
        throw error;
      }
      return () => {
        unregisterCallback(handlerId);
        return call("app", "remove_listener", { event, id });
      };
    },
  });

  // ---- menu ---------------------------------------------------------------------------------

  // Menu nodes travel as [rid, kind]; the native side answers with [rid, id, kind].
  const nodeRef = (node) => [node.rid, node.kind];

  class MenuNode extends Resource {
    #id;
    #kind;
    constructor(rid, id, kind) {
      super(rid);
      this.#id = id;
      this.#kind = kind;
    }
    get id() {
      return this.#id;
    }
    get kind() {
      return this.#kind;
    }
    menuCall(command, extra) {
      return call("menu", command, { rid: this.rid, kind: this.#kind, ...extra });
    }
  }

  const nodeFrom = (reply) => {
    if (reply == null) return null;
    const [rid, id, kind] = reply;
    return new (NODE_CLASSES[kind] ?? MenuItem)(rid, id, kind);
  };

  async function createNode(Class, kind, options = {}) {
    const { action, items, icon, ...rest } = options;
    const handler = typeof action === "function" ? callback(action) : undefined;
    // The icon travels beside the options, where every command's icon argument is.
    const [rid, id] = await call("menu", "new", {
      kind,
      options: { ...rest, items: items === undefined ? undefined : items.map(nodeRef) },
      icon: icon === undefined ? undefined : iconArg(icon),
      handler,
    });
    return new Class(rid, id, kind);
  }

  const list = (items) => (Array.isArray(items) ? items : [items]).map(nodeRef);

  const containerMethods = {
    append(items) {
      return this.menuCall("append", { items: list(items) });
    },
    prepend(items) {
      return this.menuCall("prepend", { items: list(items) });
    },
    insert(items, position) {
      return this.menuCall("insert", { items: list(items), position });
    },
    remove(item) {
      return this.menuCall("remove", { item: nodeRef(item) });
    },
    async removeAt(position) {
      return nodeFrom(await this.menuCall("remove_at", { position }));
    },
    async items() {
      return (await this.menuCall("items")).map(nodeFrom);
    },
    async get(id) {
      return nodeFrom(await this.menuCall("get", { id }));
    },
    popup(at, window) {
      return this.menuCall("popup", { at: at ?? null, window: window?.label ?? null });
    },
  };

  const textMethods = {
    text() {
      return this.menuCall("text");
    },
    setText(text) {
      return this.menuCall("set_text", { text });
    },
  };

  const enabledMethods = {
    isEnabled() {
      return this.menuCall("is_enabled");
    },
    setEnabled(enabled) {
      return this.menuCall("set_enabled", { enabled });
    },
  };

  const itemMethods = {
    ...textMethods,
    ...enabledMethods,
    setAccelerator(accelerator) {
      return this.menuCall("set_accelerator", { accelerator: accelerator ?? null });
    },
  };

  const iconMethods = {
    setIcon(icon) {
      return this.menuCall("set_icon", { icon: iconArg(icon) });
    },
  };

  class Menu extends MenuNode {
    static new(options) {
      return createNode(Menu, "Menu", options);
    }
    static async default() {
      const [rid, id] = await call("menu", "create_default");
      return new Menu(rid, id, "Menu");
    }
    setAsAppMenu() {
      return this.menuCall("set_as_app_menu");
    }
    setAsWindowMenu(window) {
      return this.menuCall("set_as_window_menu", { window: window?.label ?? null });
    }
  }

  class Submenu extends MenuNode {
    static new(options) {
      return createNode(Submenu, "Submenu", options);
    }
    setAsWindowsMenuForNSApp() {
      return this.menuCall("set_as_windows_menu_for_nsapp");
    }
    setAsHelpMenuForNSApp() {
      return this.menuCall("set_as_help_menu_for_nsapp");
    }
  }

  class MenuItem extends MenuNode {
    static new(options) {
      return createNode(MenuItem, "MenuItem", options);
    }
  }

  class CheckMenuItem extends MenuNode {
    static new(options) {
      return createNode(CheckMenuItem, "Check", options);
    }
    isChecked() {
      return this.menuCall("is_checked");
    }
    setChecked(checked) {
      return this.menuCall("set_checked", { checked });
    }
  }

  class IconMenuItem extends MenuNode {
    static new(options) {
      return createNode(IconMenuItem, "Icon", options);
    }
  }

  class PredefinedMenuItem extends MenuNode {
    static new(options) {
      return createNode(PredefinedMenuItem, "Predefined", options);
    }
  }

  Object.assign(Menu.prototype, containerMethods);
  Object.assign(Submenu.prototype, containerMethods, textMethods, enabledMethods, iconMethods);
  Object.assign(MenuItem.prototype, itemMethods);
  Object.assign(CheckMenuItem.prototype, itemMethods);
  Object.assign(IconMenuItem.prototype, itemMethods, iconMethods);
  Object.assign(PredefinedMenuItem.prototype, textMethods);

  const NODE_CLASSES = {
    Menu, Submenu, MenuItem, Check: CheckMenuItem, Icon: IconMenuItem, Predefined: PredefinedMenuItem,
  };

  const menu = freeze({ Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem });

  // ---- path ---------------------------------------------------------------------------------

  const BaseDirectory = freeze({
    AppCache: "appcache", AppConfig: "appconfig", AppData: "appdata", AppLocalData: "applocaldata",
    AppLog: "applog", Audio: "audio", Cache: "cache", Config: "config", Data: "data",
    Desktop: "desktop", Document: "document", Download: "download", Executable: "exe",
    Font: "font", Home: "home", LocalData: "localdata", Log: "log", Picture: "picture",
    Public: "public", Resource: "resource", Runtime: "runtime", Temp: "temp",
    Template: "template", Video: "video",
  });

  const resolveDirectory = (directory, path) =>
    call("path", "resolve_directory", { directory, path: path ?? null });

  const path = {
    BaseDirectory,
    resolveDirectory,
    resolve: (...paths) => call("path", "resolve", { paths }),
    normalize: (path) => call("path", "normalize", { path }),
    join: (...paths) => call("path", "join", { paths }),
    dirname: (path) => call("path", "dirname", { path }),
    extname: (path) => call("path", "extname", { path }),
    basename: (path, ext) => call("path", "basename", { path, ext: ext ?? null }),
    isAbsolute: (path) => call("path", "is_absolute", { path }),
  };
  // homeDir(), appConfigDir(), downloadDir(), ...
  for (const [name, key] of Object.entries(BaseDirectory)) {
    path[`${name[0].toLowerCase()}${name.slice(1)}Dir`] = () => resolveDirectory(key);
  }
  freeze(path);

  // ---- tray ---------------------------------------------------------------------------------

  class TrayIcon extends Resource {
    #id;
    constructor(rid, id) {
      super(rid);
      this.#id = id;
    }
    get id() {
      return this.#id;
    }
    static async new(options = {}) {
      const { action, menu, icon, ...rest } = options;
      const handler = typeof action === "function" ? callback(action) : undefined;
      // The icon travels beside the options, as every icon argument of the tray commands does.
      const [rid, id] = await call("tray", "new", {
        options: { ...rest, menu: menu === undefined ? undefined : nodeRef(menu) },
        icon: icon === undefined ? undefined : iconArg(icon),
        handler,
      });
      return new TrayIcon(rid, id);
    }
    static async getById(id) {
      const rid = await call("tray", "get_by_id", { id });
      return rid == null ? null : new TrayIcon(rid, id);
    }
    static removeById(id) {
      return call("tray", "remove_by_id", { id });
    }
    trayCall(command, extra) {
      return call("tray", command, { rid: this.rid, ...extra });
    }
    setIcon(icon) {
      return this.trayCall("set_icon", { value: iconArg(icon) });
    }
    setMenu(menu) {
      return this.trayCall("set_menu", { value: menu == null ? null : nodeRef(menu) });
    }
    setTooltip(tooltip) {
      return this.trayCall("set_tooltip", { value: tooltip ?? null });
    }
    setTitle(title) {
      return this.trayCall("set_title", { value: title ?? null });
    }
    setVisible(visible) {
      return this.trayCall("set_visible", { value: visible });
    }
    setTempDirPath(path) {
      return this.trayCall("set_temp_dir_path", { value: path ?? null });
    }
    setIconAsTemplate(asTemplate) {
      return this.trayCall("set_icon_as_template", { value: asTemplate });
    }
    setIconWithAsTemplate(icon, asTemplate) {
      return this.trayCall("set_icon_with_as_template", { icon: iconArg(icon), asTemplate });
    }
    setShowMenuOnLeftClick(onLeft) {
      return this.trayCall("set_show_menu_on_left_click", { value: onLeft });
    }
  }

  const tray = freeze({ TrayIcon });

  // ---- window -------------------------------------------------------------------------------

  // A null label names the window (or web view) of the calling page.
  const WINDOW_PLAIN = [
    "center", "close", "destroy", "hide", "show", "maximize", "minimize", "unmaximize",
    "unminimize", "toggle_maximize", "internal_toggle_maximize", "start_dragging", "set_focus",
    "activity_name", "inner_position", "inner_size", "is_always_on_top", "is_closable",
    "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "outer_position", "outer_size",
    "scale_factor", "scene_identifier", "theme", "title",
  ];
  const WINDOW_VALUE = [
    "request_user_attention", "start_resize_dragging", "set_always_on_bottom",
    "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label",
    "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
    "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled",
    "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
    "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
    "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
    "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces",
  ];
  const WINDOW_REPLY = {
    inner_position: physicalPosition, outer_position: physicalPosition,
    inner_size: physicalSize, outer_size: physicalSize,
  };
  const WINDOW_ARG = { set_icon: iconArg, set_overlay_icon: iconArg };

  class Window {
    #label;
    constructor(label = null) {
      this.#label = label;
    }
    get label() {
      return this.#label;
    }
    static async create(label, options = {}) {
      await call("window", "create", { options: { ...options, label } });
      return new this(label);
    }
    static async getAll() {
      return (await call("window", "get_all_windows")).map((label) => new this(label));
    }
    static async getByLabel(label) {
      return (await this.getAll()).find((w) => w.label === label) ?? null;
    }
    static getCurrent() {
      return new this(null);
    }
    listen(name, handler) {
      return listen(name, handler, { target: this.#label });
    }
    once(name, handler) {
      return once(name, handler, { target: this.#label });
    }
    emit(name, payload) {
      return event.emit(name, payload);
    }
    onMoved(handler) {
      return this.listen(WindowEvent.MOVED, (e) => handler({ ...e, payload: physicalPosition(e.payload) }));
    }
    onResized(handler) {
      return this.listen(WindowEvent.RESIZED, (e) => handler({ ...e, payload: physicalSize(e.payload) }));
    }
    onFocusChanged(handler) {
      return this.listen(WindowEvent.FOCUS_CHANGED, handler);
    }
    onScaleChanged(handler) {
      return this.listen(WindowEvent.SCALE_CHANGED, (e) =>
        handler({ ...e, payload: { scaleFactor: e.payload.scaleFactor, size: physicalSize(e.payload.size) } }));
    }
    onThemeChanged(handler) {
      return this.listen(WindowEvent.THEME_CHANGED, handler);
    }
  }

  for (const command of WINDOW_PLAIN) {
    const wrap = WINDOW_REPLY[command];
    Window.prototype[camel(command)] = async function () {
      const reply = await call("window", command, { label: this.label });
      return wrap ? wrap(reply) : reply;
    };
  }
  for (const command of WINDOW_VALUE) {
    const convert = WINDOW_ARG[command];
    Window.prototype[camel(command)] = function (value) {
      return call("window", command, { label: this.label, value: convert ? convert(value) : value ?? null });
    };
  }

  const window_ = freeze({
    Window,
    getCurrentWindow: () => Window.getCurrent(),
    getAllWindows: () => Window.getAll(),
    currentMonitor: () => call("window", "current_monitor", { label: null }),
    primaryMonitor: () => call("window", "primary_monitor"),
    availableMonitors: () => call("window", "available_monitors"),
    monitorFromPoint: (x, y) => call("window", "monitor_from_point", { x, y }),
    cursorPosition: async () => physicalPosition(await call("window", "cursor_position")),
  });

  // ---- webview ------------------------------------------------------------------------------

  const WEBVIEW_PLAIN = {
    close: "webview_close", hide: "webview_hide", show: "webview_show", setFocus: "set_webview_focus",
    print: "print", toggleDevtools: "internal_toggle_devtools",
    clearAllBrowsingData: "clear_all_browsing_data",
  };
  const WEBVIEW_VALUE = {
    setAutoResize: "set_webview_auto_resize", setBackgroundColor: "set_webview_background_color",
    setPosition: "set_webview_position", setSize: "set_webview_size", setZoom: "set_webview_zoom",
  };

  class Webview {
    #label;
    #windowLabel;
    constructor(label = null, windowLabel = null) {
      this.#label = label;
      this.#windowLabel = windowLabel;
    }
    get label() {
      return this.#label;
    }
    get windowLabel() {
      return this.#windowLabel;
    }
    static async create(window, label, options = {}) {
      await call("webview", "create_webview", { windowLabel: window?.label ?? null, options: { ...options, label } });
      return new Webview(label, window?.label ?? null);
    }
    static async getAll() {
      return (await call("webview", "get_all_webviews")).map((w) => new Webview(w.label, w.windowLabel));
    }
    static getCurrent() {
      return new Webview(null, null);
    }
    async position() {
      return physicalPosition(await call("webview", "webview_position", { label: this.label }));
    }
    async size() {
      return physicalSize(await call("webview", "webview_size", { label: this.label }));
    }
    reparent(window) {
      return call("webview", "reparent", { label: this.label, value: window?.label ?? window });
    }
  }

  for (const [method, command] of Object.entries(WEBVIEW_PLAIN)) {
    Webview.prototype[method] = function () {
      return call("webview", command, { label: this.label });
    };
  }
  for (const [method, command] of Object.entries(WEBVIEW_VALUE)) {
    Webview.prototype[method] = function (value) {
      return call("webview", command, { label: this.label, value: value ?? null });
    };
  }

  const webview = freeze({
    Webview,
    getCurrentWebview: () => Webview.getCurrent(),
    getAllWebviews: () => Webview.getAll(),
  });

  // ---- webviewWindow ------------------------------------------------------------------------

  // A window whose one web view bears the window's label: window methods first, then the
  // web view's own.
  class WebviewWindow extends Window {
    static async create(label, options = {}) {
      await call("webview", "create_webview_window", { options: { ...options, label } });
      return new WebviewWindow(label);
    }
  }
  for (const name of Object.getOwnPropertyNames(Webview.prototype)) {
    if (name === "constructor" || name in Window.prototype) continue;
    const descriptor = Object.getOwnPropertyDescriptor(Webview.prototype, name);
    if (typeof descriptor.value === "function") WebviewWindow.prototype[name] = descriptor.value;
  }

  const webviewWindow = freeze({
    WebviewWindow,
    getCurrentWebviewWindow: () => WebviewWindow.getCurrent(),
    getAllWebviewWindows: () => WebviewWindow.getAll(),
  });

  // ---- mocks --------------------------------------------------------------------------------

  // For a page's own tests: every call of this page's API goes to `handler(cmd, args, options)`
  // until clearMocks(); what it returns (or throws) is the reply (or the error).
  const mocks = freeze({
    mockIPC(handler) {
      if (typeof handler !== "function") throw new TypeError("mockIPC needs a function");
      mockHandler = handler;
    },
    clearMocks() {
      mockHandler = null;
    },
  });

  // ---- the object ---------------------------------------------------------------------------

  const members = {
    app, core, dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, window: window_,
  };
  const api = {};
  for (const [name, value] of Object.entries(members)) {
    Object.defineProperty(api, name, { value, enumerable: true, writable: false, configurable: false });
  }
  Object.defineProperty(window, "__BRENVO__", {
    value: api,
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
