/*
 * Web-process side of the shell's command bridge.
 *
 * Only the main frame of a page served by the shell's own scheme gets `window.__PELLORA__`. Each
 * call is tagged with the calling frame's address and sent to the web view, which checks the
 * address again, runs the command and replies. The page never sees the native function itself.
 */
#include <string.h>

#include <webkit2/webkit-web-extension.h>

#include "pellora/kiosk/bridge_protocol.h"

/* Set once at start-up, before the signal handler that reads it is connected. While it is NULL,
   is_own_page accepts no frame. */
static char *page_prefix = NULL;

/* The bridge object, the link-click takeover and nothing else; `native` stays in this closure. */
static const char bridge_script[] =
    "(function (native) {\n"
    "  'use strict';\n"
    "  function invoke(name, args) {\n"
    "    return new Promise(function (resolve, reject) {\n"
    "      var payload;\n"
    "      try { payload = JSON.stringify(args === undefined || args === null ? {} : args); }\n"
    "      catch (e) { reject(e); return; }\n"
    "      if (typeof payload !== 'string') payload = '{}';\n"
    "      native(String(name), payload, function (ok, text) {\n"
    "        if (!ok) { reject(new Error(text)); return; }\n"
    "        try { resolve(JSON.parse(text)); } catch (e) { reject(e); }\n"
    "      });\n"
    "    });\n"
    "  }\n"
    "  Object.defineProperty(window, '__PELLORA__', {\n"
    "    value: Object.freeze({ invoke: invoke }), writable: false, configurable: false, enumerable: false\n"
    "  });\n"
    "  var protocols = ['http:', 'https:', 'mailto:', 'tel:'];\n"
    "  window.addEventListener('click', function (e) {\n"
    "    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;\n"
    "    var node = e.target;\n"
    "    while (node && !(node.nodeName && node.nodeName.toUpperCase() === 'A' && node.href)) node = node.parentNode;\n"
    "    if (!node) return;\n"
    "    if (node.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;\n"
    "    var url;\n"
    "    try { url = new URL(node.href); } catch (err) { return; }\n"
    "    if (protocols.indexOf(url.protocol) < 0) return;\n"
    "    e.preventDefault();\n"
    "    invoke('plugin:opener|open_url', { url: url.href }).catch(function (err) { console.error(err); });\n"
    "  });\n"
    "})";

/* User data of one injected native function, released by free_caller. The page pointer is weak, so
   GObject sets it to NULL when the page goes away and a late call can notice that. */
typedef struct {
  WebKitWebPage *page; /* weak */
  WebKitFrame *frame;  /* owned reference */
} Caller;

/* One call waiting for its answer. It is created in native_invoke and ends in finish_call,
   whichever way the call goes. */
typedef struct {
  JSCValue *callback; /* owned reference */
} PendingCall;

/* Asked when the bridge is injected and again on each call, because the frame may have moved to
   another address in between. A frame without an address does not qualify. */
static gboolean is_own_page(WebKitFrame *frame) {
  const char *uri = webkit_frame_get_uri(frame);
  return webkit_frame_is_main_frame(frame) && uri && page_prefix && g_str_has_prefix(uri, page_prefix);
}

/* Calls the script's callback with (ok, text) and then frees `pending`, so it must run exactly
   once per call. On success the script parses the text as JSON; otherwise the text becomes the
   message of the rejected promise. */
static void finish_call(PendingCall *pending, gboolean ok, const char *text) {
  JSCValue *result = jsc_value_function_call(pending->callback, G_TYPE_BOOLEAN, ok, G_TYPE_STRING, text, G_TYPE_NONE);
  if (result) g_object_unref(result);
  g_object_unref(pending->callback);
  g_free(pending);
}

static void on_reply(GObject *source, GAsyncResult *res, gpointer user_data) {
  PendingCall *pending = user_data;
  GError *error = NULL;
  WebKitUserMessage *reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), res, &error);
  if (!reply) {
    finish_call(pending, FALSE, error ? error->message : "the shell did not answer");
    g_clear_error(&error);
    return;
  }
  GVariant *params = webkit_user_message_get_parameters(reply);
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(bs)"))) {
    gboolean ok = FALSE;
    const char *text = NULL;
    /* "&s" borrows the text from the reply's parameters instead of copying it, so the reply may be
       released only after finish_call has returned. */
    g_variant_get(params, "(b&s)", &ok, &text);
    finish_call(pending, ok, text);
  } else {
    finish_call(pending, FALSE, "malformed answer from the shell");
  }
  g_object_unref(reply);
}

/* Called by the script's `invoke`, and returns nothing: the answer comes later through `callback`.
   For example, invoke('x') arrives as name "x" with args "{}", since the script replaces missing
   arguments with an empty object. */
static void native_invoke(const char *name, const char *args, JSCValue *callback, gpointer user_data) {
  Caller *caller = user_data;
  /* Without a function there is nobody to answer, so this leaves before anything is allocated. */
  if (!jsc_value_is_function(callback)) return;
  PendingCall *pending = g_new0(PendingCall, 1);
  /* The argument is only borrowed for this call, while the reply arrives after it has returned;
     the extra reference keeps the callback alive until finish_call. */
  pending->callback = g_object_ref(callback);
  if (!caller->page || !is_own_page(caller->frame)) {
    finish_call(pending, FALSE, "calls are accepted only from the shell's own pages");
    return;
  }
  /* The address is read now, not at injection, so the message carries the frame's present one. The
     "s" format does not accept NULL, hence the substitutes for a missing name or arguments. */
  WebKitUserMessage *message = webkit_user_message_new(
      PELLORA_BRIDGE_INVOKE,
      g_variant_new("(sss)", webkit_frame_get_uri(caller->frame), name ? name : "", args ? args : "{}"));
  webkit_web_page_send_message_to_view(caller->page, message, NULL, on_reply, pending);
}

static void free_caller(gpointer data) {
  Caller *caller = data;
  /* Without this, GObject would later write NULL into the freed Caller when the page is destroyed. */
  if (caller->page) g_object_remove_weak_pointer(G_OBJECT(caller->page), (gpointer *)&caller->page);
  g_object_unref(caller->frame);
  g_free(caller);
}

/* Each newly loaded document gets a fresh window object, so the bridge is installed anew each
   time, with its own Caller. */
static void on_window_object_cleared(WebKitScriptWorld *world, WebKitWebPage *page, WebKitFrame *frame,
                                     gpointer user_data) {
  (void)user_data;
  if (!is_own_page(frame)) return;
  JSCContext *context = webkit_frame_get_js_context_for_script_world(frame, world);
  Caller *caller = g_new0(Caller, 1);
  caller->page = page;
  g_object_add_weak_pointer(G_OBJECT(page), (gpointer *)&caller->page);
  caller->frame = g_object_ref(frame);
  /* The function takes over `caller` and releases it through free_caller when it is itself
     destroyed, so it is not freed here. */
  JSCValue *native = jsc_value_new_function(context, NULL, G_CALLBACK(native_invoke), caller, free_caller, G_TYPE_NONE,
                                            3, G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE);
  /* Evaluating the script only yields the outer function. The call below runs it with `native` as
     its argument, which keeps that function out of the page's globals. */
  JSCValue *setup = jsc_context_evaluate(context, bridge_script, -1);
  if (setup && jsc_value_is_function(setup)) {
    JSCValue *result = jsc_value_function_call(setup, JSC_TYPE_VALUE, native, G_TYPE_NONE);
    if (result) g_object_unref(result);
  }
  /* Covers errors from both the evaluation and the call. Clearing the exception keeps it from
     lingering in the page's context. */
  JSCException *exception = jsc_context_get_exception(context);
  if (exception) {
    g_warning("pellora bridge: %s", jsc_exception_get_message(exception));
    jsc_context_clear_exception(context);
  }
  if (setup) g_object_unref(setup);
  g_object_unref(native);
  g_object_unref(context);
}

G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension *extension,
                                                                    const GVariant *user_data) {
  (void)extension;
  const char *prefix = PELLORA_BRIDGE_PAGE_PREFIX;
  /* A string passed by the host replaces the built-in prefix; any other type, or no data, keeps
     the default. */
  if (user_data && g_variant_is_of_type((GVariant *)user_data, G_VARIANT_TYPE_STRING)) {
    prefix = g_variant_get_string((GVariant *)user_data, NULL);
  }
  /* Copied because the string may belong to `user_data`, which this function does not own. */
  page_prefix = g_strdup(prefix);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   NULL);
}
