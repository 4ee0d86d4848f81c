// Page-world end of the command bridge. A call leaves as a "__brenvo_ipc_request" event on window;
// the isolated-world bridge posts it to the native side and answers with a "__brenvo_ipc_reply"
// event. Where the backend gives this world a channel function instead
// (window.__brenvo_channel(text, done), taken here and removed before any page script runs), the
// bridge leaves the event alone, the call is handed to the channel and its answer comes back to
// done. Only JSON text crosses between the worlds.
//
// Every builtin used after start-up is taken here, before the page's own scripts run, so that a page
// script that later replaces one of them (JSON.stringify, Map.prototype.get, dispatchEvent ...)
// cannot change what this function sends or to whom its answers go. It protects nothing more: the
// requests and replies are DOM events on window, so any script of the same page can listen to them
// and read the calls and answers of the others, or (where no channel carries the calls) dispatch
// requests of its own.
(() => {
  "use strict";
  const win = window;
  const channel = typeof win.__brenvo_channel === "function" ? win.__brenvo_channel : undefined;
  delete win.__brenvo_channel;
  if (Object.prototype.hasOwnProperty.call(window, "__BRENVO_INTERNALS__")) return;

  const apply = Reflect.apply;
  const getter = (proto, name) => Object.getOwnPropertyDescriptor(proto, name).get;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const addEventListener = EventTarget.prototype.addEventListener;
  const CustomEventCtor = CustomEvent;
  const eventDetail = getter(CustomEvent.prototype, "detail");
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const MapCtor = Map;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const PromiseCtor = Promise;
  const StringCtor = String;
  const cryptoObject = win.crypto;
  const getRandomValues = Crypto.prototype.getRandomValues;
  const Uint8ArrayCtor = Uint8Array;
  const typedArrayProto = Object.getPrototypeOf(Uint8Array.prototype);
  const typedArrayTag = getter(typedArrayProto, Symbol.toStringTag);
  const typedArrayBuffer = getter(typedArrayProto, "buffer");
  const typedArrayOffset = getter(typedArrayProto, "byteOffset");
  const typedArrayLength = getter(typedArrayProto, "byteLength");
  const subarray = typedArrayProto.subarray;
  const dataViewBuffer = getter(DataView.prototype, "buffer");
  const dataViewOffset = getter(DataView.prototype, "byteOffset");
  const dataViewLength = getter(DataView.prototype, "byteLength");
  const arrayBufferLength = getter(ArrayBuffer.prototype, "byteLength");
  const isView = ArrayBuffer.isView;
  const getPrototypeOf = Object.getPrototypeOf;
  const ObjectPrototype = Object.prototype;
  const fromCharCode = String.fromCharCode;
  const btoa = win.btoa;

  const HEX = [];
  for (let i = 0; i < 256; i++) HEX[i] = (i + 0x100).toString(16).slice(1);

  const pending = new MapCtor();
  const callbacks = new MapCtor();
  let nextCallbackId = 1;

  // Ids are 32 hex digits: 24 random ones drawn once per page, then a counter.
  const ID_PREFIX = (() => {
    const bytes = new Uint8ArrayCtor(12);
    apply(getRandomValues, cryptoObject, [bytes]);
    let prefix = "";
    for (let i = 0; i < 12; i++) prefix += HEX[bytes[i]];
    return prefix;
  })();
  let callCount = 0;

  function freshId() {
    const n = callCount = (callCount + 1) >>> 0;
    return ID_PREFIX + HEX[n >>> 24] + HEX[(n >>> 16) & 255] + HEX[(n >>> 8) & 255] + HEX[n & 255];
  }

  function errorText(error) {
    if (typeof error === "string") return error;
    if (error !== null && typeof error === "object" && typeof error.message === "string") {
      return error.message;
    }
    return StringCtor(error);
  }

  // The bytes of an ArrayBuffer, a typed array or a DataView; undefined for anything else.
  function rawBytes(value) {
    if (value === null || typeof value !== "object") return undefined;
    // The usual case, a plain object of arguments, without a thrown probe.
    const proto = getPrototypeOf(value);
    if (proto === ObjectPrototype || proto === null) return undefined;
    if (apply(isView, null, [value])) {
      if (apply(typedArrayTag, value, []) !== undefined) {
        return new Uint8ArrayCtor(apply(typedArrayBuffer, value, []), apply(typedArrayOffset, value, []),
                                  apply(typedArrayLength, value, []));
      }
      return new Uint8ArrayCtor(apply(dataViewBuffer, value, []), apply(dataViewOffset, value, []),
                                apply(dataViewLength, value, []));
    }
    try {
      apply(arrayBufferLength, value, []);
      return new Uint8ArrayCtor(value);
    } catch {}
    return undefined;
  }

  function base64(bytes) {
    const CHUNK = 0x8000;
    let binary = "";
    for (let i = 0; i < bytes.length; i += CHUNK) {
      binary += apply(fromCharCode, null, apply(subarray, bytes, [i, i + CHUNK]));
    }
    return apply(btoa, win, [binary]);
  }

  function detailText(event) {
    try {
      const detail = apply(eventDetail, event, []);
      return typeof detail === "string" ? detail : undefined;
    } catch {
      return undefined;
    }
  }

  function parseMessage(event) {
    return parseText(detailText(event));
  }

  function parseText(text) {
    if (typeof text !== "string") return undefined;
    try {
      const message = parse(text);
      return message !== null && typeof message === "object" ? message : undefined;
    } catch {
      return undefined;
    }
  }

  function invoke(cmd, args = {}, options) {
    // `options` is accepted for callers' convenience; the wire carries no per-call options.
    void options;
    return new PromiseCtor((resolve, reject) => {
      const id = freshId();
      let text;
      try {
        // Any name goes to the native side, which answers one it does not know "Command {} not found".
        if (typeof cmd !== "string") cmd = StringCtor(cmd);
        const bytes = rawBytes(args);
        // The id goes first, so that native code can still answer a request too large to read.
        text = stringify(bytes === undefined ? { id, cmd, args } : { id, cmd, bytes: base64(bytes) });
      } catch (error) {
        reject(errorText(error));
        return;
      }
      apply(mapSet, pending, [id, [resolve, reject]]);
      // The request event goes out either way: it is how the page's scripts see what is sent.
      apply(dispatchEvent, win, [new CustomEventCtor("__brenvo_ipc_request", { detail: text })]);
      if (channel !== undefined) apply(channel, undefined, [text, settle]);
    });
  }

  // A reply is the JSON text {"id", "ok", "payload": the answer's value}: a reply event's detail,
  // or what the channel hands back.
  function settle(text) {
    const reply = parseText(text);
    if (reply === undefined || typeof reply.id !== "string") return;
    const entry = apply(mapGet, pending, [reply.id]);
    if (entry === undefined) return;
    apply(mapDelete, pending, [reply.id]);
    const payload = reply.payload;
    if (reply.ok === true) {
      if (payload !== undefined) entry[0](payload);
      else entry[1]("malformed reply");
    } else {
      entry[1](typeof payload === "string" ? payload : payload === undefined ? "malformed reply" : stringify(payload));
    }
  }
  apply(addEventListener, win, ["__brenvo_ipc_reply", (event) => settle(detailText(event))]);

  // Callbacks let the native side call into the page later (event listeners, child output):
  // a command carries the number, and a text that the native side pushes to the page,
  // {"id": number, "payload": JSON text}, runs the function.
  function callback(fn, once = false) {
    if (typeof fn !== "function") throw new TypeError("callback must be a function");
    const id = nextCallbackId++;
    apply(mapSet, callbacks, [id, [fn, once === true]]);
    return id;
  }

  function unregisterCallback(id) {
    apply(mapDelete, callbacks, [id]);
  }

  apply(addEventListener, win, ["__brenvo_ipc_push", (event) => {
    const message = parseMessage(event);
    if (message === undefined || typeof message.payload !== "string") return;
    const entry = apply(mapGet, callbacks, [message.id]);
    if (entry === undefined) return;
    let payload;
    try {
      payload = parse(message.payload);
    } catch {
      return;
    }
    if (entry[1]) apply(mapDelete, callbacks, [message.id]);
    entry[0](payload);
  }]);

  Object.defineProperty(win, "__BRENVO_INTERNALS__", {
    value: Object.freeze({ invoke, callback, unregisterCallback }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
