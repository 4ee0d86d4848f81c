/*
 * Registers the framework's scheme on a web context and answers each request from the asset table.
 * A request is served only when its host matches local_origin_host and the table holds its path.
 * The body is streamed straight from the table's bytes, with a MIME type guessed from the path and
 * the content. Every other request finishes with a not-found error.
 */
#include "gtk.scheme.hpp"

#include <string>

#include "fw/glib_owner.hpp"
#include "fw/origin.hpp"

namespace fw::gtk {
namespace {

void not_found(WebKitURISchemeRequest* request) {
  const glib::OwnedError error(
      g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", webkit_uri_scheme_request_get_uri(request)));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  const bool own_host = parsed != nullptr && g_uri_get_host(parsed) != nullptr &&
                        g_ascii_strcasecmp(g_uri_get_host(parsed), std::string(local_origin_host).c_str()) == 0;
  if (parsed != nullptr) g_uri_unref(parsed);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto bytes = own_host && assets != nullptr && path != nullptr ? assets->get(path) : std::nullopt;
  if (!bytes) {
    not_found(request);
    return;
  }
  // The table lives as long as the application: the stream reads it in place.
  const glib::Object<GInputStream> stream(
      g_memory_input_stream_new_from_data(bytes->data(), static_cast<gssize>(bytes->size()), nullptr));
  gboolean uncertain = FALSE;
  // The guess uses both the path's extension and the leading bytes, so an ".html" path is typed
  // from its name even when the content is unclear.
  char* type = g_content_type_guess(path, bytes->data(), bytes->size(), &uncertain);
  char* mime = g_content_type_get_mime_type(type);
  // The length lets WebKit know the full size before it reads the stream.
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(bytes->size()), mime);
  g_free(mime);
  g_free(type);
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, const AssetTable* assets) {
  const std::string scheme(local_origin_scheme);
  // The cast exists only to fit the gpointer parameter; answer reads the table as const. No
  // destroy notify is given, so the table is never freed through the context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, const_cast<AssetTable*>(assets), nullptr);
}

}  // namespace fw::gtk
