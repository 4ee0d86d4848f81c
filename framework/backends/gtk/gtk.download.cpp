/*
 * Turns responses that would be saved rather than shown into downloads, but only for the main
 * frame of the application's own page, and writes each admitted download into the user's download
 * folder. decide_download runs first, on a window's response policy decision: it refuses the
 * response, or it stores the response's address on the view and asks WebKit to download it.
 * download_started_cb, connected by install_download_policy, takes that address off the view and
 * cancels any download whose address differs. An admitted download gets a Transfer and four
 * handlers: decide-destination picks a free name and a partial file, created-destination marks the
 * file as its own, failed removes it, and finished renames it.
 */
#include "gtk.download.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fw/download_name.hpp"

namespace fw::gtk {
namespace {

// The web view's admission of the one download that its admitted response starts: its address.
constexpr const char* admitted_key = "fw-download-admitted";
// WebKit writes to the final path plus this suffix, and finished_cb renames the file once it is
// complete; for example "report.pdf" is written as "report.pdf.part".
constexpr std::string_view partial_suffix = ".part";

void diagnostic(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Gives "" when the download has no request or its request has no address, so callers can always
// compare and print the result.
std::string uri_of(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

// True only when Content-Disposition begins, after any spaces or tabs, with "attachment" in any
// letter case; "  Attachment; filename=a.txt" is true, while "inline" or a missing header is
// false.
bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (disposition == nullptr) return false;
  while (*disposition == ' ' || *disposition == '\t') ++disposition;
  return g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

// The real path of a folder, or "" when it does not resolve.
std::string real_path(const char* path) {
  if (path == nullptr || *path == '\0') return {};
  // realpath with a null buffer allocates the result, which the unique_ptr frees. Resolving
  // symlinks lets download_folder see that a link to the home folder is the home folder.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// The user's download folder, made when it is missing; "" when none is set or it is the home
// folder itself (nothing is ever saved loose in the home folder).
std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder == nullptr || *folder == '\0' || !g_path_is_absolute(folder)) return {};
  // The result is ignored: if the folder still cannot be made, real_path below fails and the
  // function gives "".
  g_mkdir_with_parents(folder, 0755);
  const std::string resolved = real_path(folder);
  // Both sides are resolved, so a download folder written with a trailing slash, or one that links
  // to home, still counts as the home folder.
  if (resolved.empty() || resolved == real_path(g_get_home_dir())) return {};
  return resolved;
}

// A name counts as free only when lstat reports that it does not exist; any other error also
// counts as taken. lstat makes a dangling symlink count as taken too.
bool taken(const std::string& path) {
  GStatBuf buf;
  return g_lstat(path.c_str(), &buf) == 0 || errno != ENOENT;
}

// One admitted download: where it is written, and whether WebKit has made that file.
struct Transfer {
  std::string folder;
  std::string base;     // the cleaned name
  std::string name;     // the free name it is to end with: base, or a numbered one
  std::string partial;  // the file being written
  // created is set only by created-destination, and failed by a refusal or a failure. failed_cb
  // removes the partial file only when created is true, and finished_cb renames it only when
  // created is true and failed is false.
  bool created = false;
  bool failed = false;
};

// Only downloads admitted by download_started_cb get these handlers, and each of them also gets a
// Transfer, so the result is never null in the handlers.
Transfer* transfer_of(WebKitDownload* download) {
  return static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), "fw-transfer"));
}

// Returning TRUE tells WebKit the destination has been decided, so it never chooses one of its
// own.
gboolean decide_destination_cb(WebKitDownload* download, const char* suggested, gpointer) {
  Transfer* t = transfer_of(download);
  t->folder = download_folder();
  if (t->folder.empty()) {
    diagnostic("refused a download of " + uri_of(download) + ": no download folder is set apart from the home folder");
    t->failed = true;
    // failed is set before the cancel so that failed_cb prints no second line for this download.
    // created stays false, so nothing is removed.
    webkit_download_cancel(download);
    return TRUE;
  }
  t->base = clean_download_name(suggested != nullptr ? suggested : "");
  // Tries n = 0, 1, 2… until neither the final name nor its partial file exists. Checking both
  // keeps another download's leftover partial file from being reused, and leaves the final name
  // free for the rename.
  for (unsigned n = 0;; ++n) {
    const std::string candidate = numbered_download_name(t->base, n);
    const std::string final_path = t->folder + "/" + candidate;
    const std::string partial = final_path + std::string(partial_suffix);
    if (taken(final_path) || taken(partial)) continue;
    t->name = candidate;
    t->partial = partial;
    break;
  }
  char* uri = g_filename_to_uri(t->partial.c_str(), nullptr, nullptr);
  // With overwrite off, WebKit fails rather than replace a file that appears at the partial path
  // after the check above.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// From here on the partial file belongs to this download, so failed_cb may remove it.
void created_destination_cb(WebKitDownload* download, const char*, gpointer) { transfer_of(download)->created = true; }

void failed_cb(WebKitDownload* download, GError* error, gpointer) {
  Transfer* t = transfer_of(download);
  // Prints only real failures. A refusal was already reported, and a cancellation carries the
  // cancelled-by-user error.
  if (!t->failed && error != nullptr && !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    diagnostic("a download of " + uri_of(download) + " failed: " + error->message);
  t->failed = true;
  // created keeps a failure that came before WebKit made the file from removing a file that
  // someone else put at that path.
  if (t->created) g_remove(t->partial.c_str());  // only the file this download made
}

// Gives the complete file its name, without replacing one that has appeared meanwhile.
void finished_cb(WebKitDownload* download, gpointer) {
  Transfer* t = transfer_of(download);
  if (t->failed || !t->created) return;
  // Tries the chosen name first, then numbered names from 1. RENAME_NOREPLACE checks and renames
  // in one step, so a file that appeared since decide_destination is never replaced. EEXIST moves
  // on to the next name; any other error stops.
  for (unsigned n = 0; n < 10000; ++n) {
    const std::string target = t->folder + "/" + (n == 0 ? t->name : numbered_download_name(t->base, n));
    if (renameat2(AT_FDCWD, t->partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EEXIST) break;
  }
  // Reached after another rename error or after 10000 taken names. The complete data stays in the
  // partial file.
  diagnostic("a download was kept as " + t->partial + ": it could not be given its name: " + g_strerror(errno));
}

void download_started_cb(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  // Stealing removes the admission from the view, so one decision admits one download; a second
  // download of the same address needs a new decision.
  char* admitted_uri = view != nullptr ? static_cast<char*>(g_object_steal_data(G_OBJECT(view), admitted_key)) : nullptr;
  const bool admitted = admitted_uri != nullptr && uri_of(download) == admitted_uri;
  g_free(admitted_uri);
  if (!admitted) {
    // Not from an admitted response: a download that a page started in another way.
    diagnostic("refused a download of " + uri_of(download) + ": it was not asked for by the application's own page");
    webkit_download_cancel(download);
    return;
  }
  // The Transfer lives as long as the download object and is deleted with it by the destroy
  // notify.
  g_object_set_data_full(G_OBJECT(download), "fw-transfer", new Transfer(),
                         [](gpointer data) { delete static_cast<Transfer*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), nullptr);
  g_signal_connect(download, "created-destination", G_CALLBACK(created_destination_cb), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(failed_cb), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(finished_cb), nullptr);
}

}  // namespace

// One connection on the context covers the downloads of every web view that uses it.
void install_download_policy(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(download_started_cb), nullptr);
}

// Returns false without deciding only when WebKit can show the type and the response is not an
// attachment; otherwise it always ignores the response or downloads it. The frame check comes
// first, so a frame inside the application's own page is refused too.
bool decide_download(WebKitWebView* view, WebKitResponsePolicyDecision* decision, bool local_page) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  if (webkit_response_policy_decision_is_mime_type_supported(decision) && !is_attachment(response)) return false;
  const char* uri = webkit_uri_response_get_uri(response);
  const std::string what = std::string("refused a download of ") + (uri != nullptr ? uri : "");
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    diagnostic(what + ": it was asked for by a frame inside the page");
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  } else if (!local_page) {
    diagnostic(what + ": it was asked for by a page that is not the application's own");
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  } else {
    // Replaces, and frees, any earlier admission the view still holds. It is stored before the
    // download starts, so download_started_cb finds it there.
    g_object_set_data_full(G_OBJECT(view), admitted_key, g_strdup(uri != nullptr ? uri : ""), g_free);
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  }
  return true;
}

}  // namespace fw::gtk
