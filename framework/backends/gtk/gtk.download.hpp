#pragma once
// Downloads: the program decides every one, WebKit none.
//
// A response that would be saved rather than shown (an attachment, or a type WebKit cannot show)
// becomes a download only when it is the main frame's and the page that asked for it is one of the
// application's own; the window then admits the one download of its web view that follows. Every
// other download is cancelled before it has a file, with one line on standard error. An admitted
// download goes into the user's download folder (never the home folder itself), under a cleaned
// name that takes no existing file, through a partial file that is renamed when it is complete and
// removed when it fails.
#include <webkit2/webkit2.h>

namespace fw::gtk {

// The context-wide handler of downloads that start.
void install_download_policy(WebKitWebContext* context);

// A window's answer to a response policy decision; `local_page`: the page committed in `view` is
// one of the application's own. True when it decided (a download admitted or refused), false for a
// response that is shown as usual.
bool decide_download(WebKitWebView* view, WebKitResponsePolicyDecision* decision, bool local_page);

}  // namespace fw::gtk
