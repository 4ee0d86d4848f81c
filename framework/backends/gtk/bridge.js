// Isolated-world end of the command bridge. Only this world can reach the native message handler,
// and only this script knows the call key and the page generation; the page world hands its calls
// over as "__brenvo_ipc_request" events whose detail is the call's JSON text. Values of the page
// world never cross: the detail is read only when it is a string.
(() => {
  "use strict";
  const KEY = /*@KEY@*/"";
  const PAGE = /*@PAGE@*/0;
  const handler = window.webkit.messageHandlers.__brenvo_ipc;

  window.addEventListener("__brenvo_ipc_request", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    handler.postMessage({ key: KEY, page: PAGE, request: text });
  }, true);

  Object.defineProperty(globalThis, "__brenvoBridgeReply", {
    value(page, id, ok, payload) {
      if (page !== PAGE || typeof id !== "string" || typeof payload !== "string") return;
      const detail = JSON.stringify({ id, ok: ok === 1, payload });
      window.dispatchEvent(new CustomEvent("__brenvo_ipc_reply", { detail }));
    },
  });
})();
