// Opens a link that asks for a new window ("_blank") with the system's default handler instead
// of the web view, for the schemes that handler should see.
(() => {
  "use strict";
  const internals = window.__BRENVO_INTERNALS__;
  if (internals === undefined) return;
  const invoke = internals.invoke;
  const apply = Reflect.apply;
  const matches = Element.prototype.matches;
  const startsWith = String.prototype.startsWith;
  const ElementCtor = Element;
  const SCHEMES = ["http://", "https://", "mailto:", "tel:"];

  function enclosingLink(target) {
    // A click on text reports the text node; the walk starts at its parent element.
    let node = target instanceof ElementCtor ? target : target && target.parentElement;
    while (node) {
      if (apply(matches, node, ["a"])) return node;
      node = node.parentElement;
    }
    return null;
  }

  function onClick(event) {
    const link = enclosingLink(event.target);
    if (link === null) return;
    const href = link.href;
    if (typeof href !== "string" || href === "" || link.target !== "_blank") return;
    if (!SCHEMES.some((scheme) => apply(startsWith, href, [scheme]))) return;
    invoke("plugin:shell|open", { path: href }).catch(() => {});
    event.preventDefault();
  }

  function install() {
    const body = document.body;
    if (body) body.addEventListener("click", onClick);
  }

  if (document.readyState === "complete" || document.readyState === "interactive") {
    install();
  } else {
    document.addEventListener("DOMContentLoaded", install, { capture: true, once: true });
  }
})();
