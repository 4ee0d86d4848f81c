#pragma once
// The framework's 61 window keys in the framework's order, each with the kind of its value. The
// context generator and build_app_context both walk this one list, so neither can miss a key.
#define BRENVO_WINDOW_KEYS(X)                                                                    \
  X(Text, label) X(Bool, create) X(WebviewUrl, url) X(OptText, userAgent)                        \
  X(Bool, dragDropEnabled) X(Bool, center) X(OptNum, x) X(OptNum, y) X(Num, width)               \
  X(Num, height) X(OptNum, minWidth) X(OptNum, minHeight) X(OptNum, maxWidth)                    \
  X(OptNum, maxHeight) X(OptJson, preventOverflow) X(Bool, resizable) X(Bool, maximizable)       \
  X(Bool, minimizable) X(Bool, closable) X(Text, title) X(Bool, fullscreen) X(Bool, focus)       \
  X(Bool, focusable) X(Bool, transparent) X(Bool, maximized) X(Bool, visible)                    \
  X(Bool, decorations) X(Bool, alwaysOnBottom) X(Bool, alwaysOnTop)                              \
  X(Bool, visibleOnAllWorkspaces) X(Bool, contentProtected) X(Bool, skipTaskbar)                 \
  X(OptText, windowClassname) X(OptText, theme) X(Text, titleBarStyle)                           \
  X(OptJson, trafficLightPosition) X(Bool, hiddenTitle) X(Bool, acceptFirstMouse)                \
  X(OptText, tabbingIdentifier) X(OptText, additionalBrowserArgs) X(Bool, shadow)                \
  X(OptJson, windowEffects) X(Bool, incognito) X(OptText, parent) X(OptUrl, proxyUrl)            \
  X(Bool, zoomHotkeysEnabled) X(Bool, browserExtensionsEnabled) X(Bool, useHttpsScheme)          \
  X(OptBool, devtools) X(OptText, backgroundColor) X(OptText, backgroundThrottling)              \
  X(Bool, javascriptDisabled) X(Bool, allowLinkPreview) X(Bool, disableInputAccessoryView)       \
  X(OptText, dataDirectory) X(OptText, dataStoreIdentifier) X(Text, scrollBarStyle)              \
  X(OptText, activityName) X(OptText, createdByActivityName)                                     \
  X(OptText, requestedBySceneIdentifier) X(Bool, generalAutofillEnabled)
