#pragma once
// The keys of a configured window, once: each with the kind of its value, the member name of
// WindowDescriptor, the key in JSON (the configuration and context-dump) and the default. The
// descriptor's members, the context generator's reading and writing, build_app_context's copying
// and context-dump's writing all come from this list, so none can miss a key.
//
//   X(kind, member, "jsonKey", default)
#define FW_WINDOW_KEYS(X) \
  X(Text, label, "label", "main")                                                       \
  X(Bool, create, "create", true)                                                       \
  X(WebviewUrl, url, "url", {})                                                         \
  X(OptText, user_agent, "userAgent", std::nullopt)                                     \
  X(Bool, drag_drop_enabled, "dragDropEnabled", true)                                   \
  X(Bool, center, "center", false)                                                      \
  X(OptNum, x, "x", std::nullopt)                                                       \
  X(OptNum, y, "y", std::nullopt)                                                       \
  X(Num, width, "width", 800)                                                           \
  X(Num, height, "height", 600)                                                         \
  X(OptNum, min_width, "minWidth", std::nullopt)                                        \
  X(OptNum, min_height, "minHeight", std::nullopt)                                      \
  X(OptNum, max_width, "maxWidth", std::nullopt)                                        \
  X(OptNum, max_height, "maxHeight", std::nullopt)                                      \
  X(OptJson, prevent_overflow, "preventOverflow", std::nullopt)                         \
  X(Bool, resizable, "resizable", true)                                                 \
  X(Bool, maximizable, "maximizable", true)                                             \
  X(Bool, minimizable, "minimizable", true)                                             \
  X(Bool, closable, "closable", true)                                                   \
  X(Text, title, "title", "Window")                                                     \
  X(Bool, fullscreen, "fullscreen", false)                                              \
  X(Bool, focus, "focus", true)                                                         \
  X(Bool, focusable, "focusable", true)                                                 \
  X(Bool, transparent, "transparent", false)                                            \
  X(Bool, maximized, "maximized", false)                                                \
  X(Bool, visible, "visible", true)                                                     \
  X(Bool, decorations, "decorations", true)                                             \
  X(Bool, always_on_bottom, "alwaysOnBottom", false)                                    \
  X(Bool, always_on_top, "alwaysOnTop", false)                                          \
  X(Bool, visible_on_all_workspaces, "visibleOnAllWorkspaces", false)                   \
  X(Bool, content_protected, "contentProtected", false)                                 \
  X(Bool, skip_taskbar, "skipTaskbar", false)                                           \
  X(OptText, window_classname, "windowClassname", std::nullopt)                         \
  X(OptText, theme, "theme", std::nullopt)                                              \
  X(Text, title_bar_style, "titleBarStyle", "default")                                  \
  X(OptJson, traffic_light_position, "trafficLightPosition", std::nullopt)              \
  X(Bool, hidden_title, "hiddenTitle", false)                                           \
  X(Bool, accept_first_mouse, "acceptFirstMouse", false)                                \
  X(OptText, tabbing_identifier, "tabbingIdentifier", std::nullopt)                     \
  X(OptText, additional_browser_args, "additionalBrowserArgs", std::nullopt)            \
  X(Bool, shadow, "shadow", true)                                                       \
  X(OptJson, window_effects, "windowEffects", std::nullopt)                             \
  X(Bool, incognito, "incognito", false)                                                \
  X(OptText, parent, "parent", std::nullopt)                                            \
  X(OptUrl, proxy_url, "proxyUrl", std::nullopt)                                        \
  X(Bool, zoom_hotkeys_enabled, "zoomHotkeysEnabled", false)                            \
  X(Bool, browser_extensions_enabled, "browserExtensionsEnabled", false)                \
  X(Bool, use_https_scheme, "useHttpsScheme", false)                                    \
  X(OptBool, devtools, "devtools", std::nullopt)                                        \
  X(OptText, background_color, "backgroundColor", std::nullopt)                         \
  X(OptText, background_throttling, "backgroundThrottling", std::nullopt)               \
  X(Bool, javascript_disabled, "javascriptDisabled", false)                             \
  X(Bool, allow_link_preview, "allowLinkPreview", true)                                 \
  X(Bool, disable_input_accessory_view, "disableInputAccessoryView", false)             \
  X(OptText, data_directory, "dataDirectory", std::nullopt)                             \
  X(OptText, data_store_identifier, "dataStoreIdentifier", std::nullopt)                \
  X(Text, scroll_bar_style, "scrollBarStyle", "default")                                \
  X(OptText, activity_name, "activityName", std::nullopt)                               \
  X(OptText, created_by_activity_name, "createdByActivityName", std::nullopt)           \
  X(OptText, requested_by_scene_identifier, "requestedBySceneIdentifier", std::nullopt) \
  X(Bool, general_autofill_enabled, "generalAutofillEnabled", true)
