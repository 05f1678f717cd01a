/*
 * Answers the web view's requests for the application's own scheme from the asset table in the
 * host's context. register_asset_scheme ties the scheme to a web context and passes the HostState
 * as a bare pointer, so the host must outlive the requests. Each request is finished once, with a
 * response or with an error.
 */
#include <fmt/format.h>

#include "host_state.h"

namespace pellora::kiosk {

namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* host = static_cast<HostState*>(data);
  // The flag keeps percent escapes as they are, so serve_asset gets the path still encoded.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return finish_with_error(request, "malformed address");
  const char* host_name = g_uri_get_host(uri);
  // Copied, because the text belongs to the uri, which is released before the path is used.
  const std::string path = g_uri_get_path(uri);
  const bool own_host = host_name && std::string_view(host_name) == "localhost";
  g_uri_unref(uri);
  if (!own_host) return finish_with_error(request, fmt::format("asset not found: {}", path));

  auto served = serve_asset(host->context.assets, path);
  if (!served) return finish_with_error(request, served.error().text);
  // Logs only when another asset than the one asked for was served, and only with debug output on.
  if (served->served_path != "/" + percent_decode_path(path) && g_getenv("G_MESSAGES_DEBUG")) {
    g_debug("asset %s answered with %s", path.c_str(), served->served_path.c_str());
  }
  const gsize size = served->body.size();
  // WebKit reads the stream after this function has returned and "served" is gone, so the bytes
  // need a copy, which the GBytes then owns.
  GBytes* bytes = g_bytes_new_take(g_memdup2(served->body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  // These headers replace all others, so the type is repeated here.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The response takes over the headers, so they are not released below like the other objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(HostState& host, WebKitWebContext* web_context) {
  const std::string scheme(kSchemeName);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_request, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Pages of this scheme then count as a secure context, as https pages do. The next call lets
  // cross-origin requests to the scheme take part in CORS.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace pellora::kiosk
