// Isolated-world end of the command bridge. Only this world can reach the native message handler,
// and only this script knows the call key and the page generation; the page world hands its calls
// over as "__brenvo_ipc_request" events whose detail is the call's JSON text. Values of the page
// world never cross: the detail is read only when it is a string. The native side answers each
// post with the reply's JSON text, which goes on to the page world untouched, as the detail of a
// "__brenvo_ipc_reply" event.
(() => {
  "use strict";
  const KEY = /*@KEY@*/"";
  const PAGE = /*@PAGE@*/0;
  const handler = window.webkit.messageHandlers.__brenvo_ipc;

  const deliver = (detail) => {
    if (typeof detail === "string") window.dispatchEvent(new CustomEvent("__brenvo_ipc_reply", { detail }));
  };
  const ignore = () => {};  // a call the native side dropped, or a page that went away

  window.addEventListener("__brenvo_ipc_request", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    handler.postMessage({ key: KEY, page: PAGE, request: text }).then(deliver, ignore);
  }, true);
})();
