// Isolated-world end of the command bridge. Only this world can reach the native message handler,
// and only this script knows the call key and the page generation; the page world hands its calls
// over as "__brenvo_ipc_request" events whose detail is the call's JSON text. Values of the page
// world never cross: the detail is read only when it is a string. Each call is posted as one text,
// "KEY PAGE REQUEST"; the native side answers each post with the reply's JSON text, which goes on
// to the page world untouched, as the detail of a "__brenvo_ipc_reply" event. Texts that the
// native side pushes to the page go on as "__brenvo_ipc_push" events.
//
// Where the page channel's module is loaded, it marks this world (__brenvo_channel_open) and the page
// world sends its calls without this script: the module reads the head of this document's calls
// from __brenvo_head, in this world only.
//
// A request over the size limit is refused here, with the text the native side would answer, so
// that it is never copied into the UI process; and the posts of one page that are not answered yet
// hold at most LIMIT bytes together (one larger request alone), later ones wait here.
(() => {
  "use strict";
  const KEY = /*@KEY@*/"";
  const PAGE = /*@PAGE@*/0;
  const LIMIT = /*@LIMIT@*/16777216;
  const handler = window.webkit.messageHandlers.__brenvo_ipc;
  const head = KEY + " " + PAGE + " ";
  Object.defineProperty(globalThis, "__brenvo_head", { value: head });

  const toPage = (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail }));
  const deliver = (detail) => {
    if (typeof detail === "string") toPage("__brenvo_ipc_reply", detail);
  };
  const ignore = () => {};  // a call the native side dropped, or a page that went away

  // The text's length in UTF-8, as the native side receives it (a lone surrogate becomes U+FFFD).
  const utf8Length = (text) => {
    let bytes = text.length;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c < 0x80) continue;
      if (c < 0x800) {
        bytes += 1;
      } else if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.length &&
                 text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) < 0xe000) {
        bytes += 2;  // a pair: four bytes for two units
        i++;
      } else {
        bytes += 2;
      }
    }
    return bytes;
  };

  const refuseTooLarge = (text, bytes) => {
    const id = /^\{"id":"([A-Za-z0-9_-]{1,128})"/.exec(text.slice(0, 140));
    if (id === null) return;  // nobody to answer
    toPage("__brenvo_ipc_reply", JSON.stringify({
      id: id[1], ok: false,
      payload: "invalid page call: request too large: " + bytes + " bytes (limit " + LIMIT + ")",
    }));
  };

  let inFlight = 0;
  const waiting = [];
  const post = (text, bytes) => {
    inFlight += bytes;
    handler.postMessage(head + text).then(deliver, ignore).finally(() => {
      inFlight -= bytes;
      while (waiting.length > 0 && (inFlight === 0 || inFlight + waiting[0][1] <= LIMIT)) {
        const [next, size] = waiting.shift();
        post(next, size);
      }
    });
  };

  // The page channel's module marks this world before any script runs in the document.
  const channelOpen = () => globalThis.__brenvo_channel_open === true;
  if (!channelOpen()) window.addEventListener("__brenvo_ipc_request", (event) => {
    if (channelOpen()) return;
    const text = event.detail;
    if (typeof text !== "string") return;
    // At most three bytes a unit: only a text that might be over the limit is counted exactly.
    const bytes = text.length * 3 <= LIMIT ? text.length * 3 : utf8Length(text);
    if (bytes > LIMIT) return refuseTooLarge(text, bytes);
    if (waiting.length === 0 && (inFlight === 0 || inFlight + bytes <= LIMIT)) post(text, bytes);
    else waiting.push([text, bytes]);
  }, true);

  // Called by the native side, in this world only, for the page of generation `page`.
  window.__brenvo_push = (page, text) => {
    if (page === PAGE && typeof text === "string") toPage("__brenvo_ipc_push", text);
  };
})();
