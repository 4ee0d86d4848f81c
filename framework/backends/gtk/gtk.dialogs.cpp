/*
 * Shows message and file dialogs without blocking: each show_ method builds the dialog, attaches a
 * heap state that holds the caller's callback, connects "response" and returns. A message dialog's
 * state is owned by the dialog's object data, so the callback runs once, either from the response
 * handler or with false when the dialog is destroyed unanswered. A file dialog's state lives until
 * its response arrives. That response turns an accepted choice into a list of paths and any other
 * outcome into nullopt.
 */
#include "gtk.dialogs.hpp"

#include <gtk/gtk.h>

#include "gtk.backend.hpp"

namespace fw::gtk {

namespace {

// Info leaves the switch and returns GTK_MESSAGE_INFO, and so does any value outside the three
// enumerators.
GtkMessageType message_type(MessageDialogSpec::Kind kind) {
  switch (kind) {
    case MessageDialogSpec::Kind::Warning: return GTK_MESSAGE_WARNING;
    case MessageDialogSpec::Kind::Error: return GTK_MESSAGE_ERROR;
    case MessageDialogSpec::Kind::Info: break;
  }
  return GTK_MESSAGE_INFO;
}

// Owned by the dialog: a dialog destroyed with its parent, before any response, still answers.
struct MessageState {
  std::function<void(bool)> done;
  static void release(gpointer data) {
    auto* state = static_cast<MessageState*>(data);
    // done is moved out before the delete, so the callback does not touch freed state; if
    // message_response took it already, done is empty and nothing runs.
    auto done = std::move(state->done);
    delete state;
    if (done) done(false);
  }
};

void message_response(GtkDialog* dialog, gint response, gpointer data) {
  // Moving done out empties the state, so the release that gtk_widget_destroy triggers calls
  // nothing and the caller is answered once. Only OK and Yes count as true; Cancel, No and any
  // other response give false.
  auto done = std::move(static_cast<MessageState*>(data)->done);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (done) done(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
}

struct FileState {
  std::function<void(std::optional<std::vector<std::string>>)> done;
};

void file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<FileState*>(data);
  auto done = std::move(state->done);
  delete state;
  std::optional<std::vector<std::string>> paths;
  // Any response but accept yields nullopt, while an accepted choice yields a vector even if it is
  // empty.
  if (response == GTK_RESPONSE_ACCEPT) {
    paths.emplace();
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* n = names; n != nullptr; n = n->next) {
      paths->emplace_back(static_cast<char*>(n->data));
      // gtk_file_chooser_get_filenames hands over both the list and its strings, so each name is
      // freed after copying, then the list.
      g_free(n->data);
    }
    g_slist_free(names);
  }
  gtk_native_dialog_destroy(dialog);
  // A native dialog is not a widget: destroy closes it, and the unref drops the reference from
  // gtk_file_chooser_native_new.
  g_object_unref(dialog);
  if (done) done(std::move(paths));
}

}  // namespace

void GtkDialogs::show_message(const MessageDialogSpec& spec, std::function<void(bool)> done) {
  backend_.require_ui_thread("show_message");
  GtkWindow* parent = backend_.find_window(spec.parent_window);
  // GTK_BUTTONS_NONE lets the spec's own labels be added below. "%s" keeps the message text from
  // being read as a format. A parent label with no live window gives a null parent.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(spec.kind),
                                             GTK_BUTTONS_NONE, "%s", spec.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
  switch (spec.buttons) {
    case MessageDialogSpec::Buttons::Ok:
      gtk_dialog_add_button(GTK_DIALOG(dialog), spec.ok_label.value_or("_OK").c_str(), GTK_RESPONSE_OK);
      break;
    case MessageDialogSpec::Buttons::OkCancel:
      gtk_dialog_add_button(GTK_DIALOG(dialog), spec.cancel_label.value_or("_Cancel").c_str(),
                            GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), spec.ok_label.value_or("_OK").c_str(), GTK_RESPONSE_OK);
      break;
    case MessageDialogSpec::Buttons::YesNo:
      gtk_dialog_add_button(GTK_DIALOG(dialog), spec.cancel_label.value_or("_No").c_str(), GTK_RESPONSE_NO);
      gtk_dialog_add_button(GTK_DIALOG(dialog), spec.ok_label.value_or("_Yes").c_str(), GTK_RESPONSE_YES);
      break;
  }
  // Return answers OK (or Yes) rather than the first button, which would otherwise have the focus.
  if (spec.buttons != MessageDialogSpec::Buttons::Ok) {
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), spec.buttons == MessageDialogSpec::Buttons::YesNo
                                                            ? GTK_RESPONSE_YES
                                                            : GTK_RESPONSE_OK);
  }
  // The dialog's data owns the state, and release runs when the dialog is destroyed.
  auto* state = new MessageState{std::move(done)};
  g_object_set_data_full(G_OBJECT(dialog), "fw-message-state", state, &MessageState::release);
  g_signal_connect(dialog, "response", G_CALLBACK(message_response), state);
  gtk_widget_show(dialog);
}

void GtkDialogs::show_file(const FileDialogSpec& spec,
                           std::function<void(std::optional<std::vector<std::string>>)> done) {
  backend_.require_ui_thread("show_file");
  const bool save = spec.mode == FileDialogSpec::Mode::Save;
  const GtkFileChooserAction action = save             ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : spec.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = spec.title.value_or(save ? "Save File" : spec.directory ? "Open Folder" : "Open File");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), backend_.find_window(spec.parent_window), action, save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Multiple selection is never enabled when saving.
  gtk_file_chooser_set_select_multiple(chooser, spec.multiple && !save);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const FileFilter& f : spec.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      // "*" becomes a match-all pattern rather than "*.*".
      if (ext == "*") {
        gtk_file_filter_add_pattern(filter, "*");
        continue;
      }
      // Patterns are case-sensitive: accept both spellings of the extension.
      char* lower = g_ascii_strdown(ext.c_str(), -1);
      char* upper = g_ascii_strup(ext.c_str(), -1);
      // An extension "Png" adds "*.png" and "*.PNG", so a file spelled "x.Png" is not matched.
      gtk_file_filter_add_pattern(filter, (std::string("*.") + lower).c_str());
      gtk_file_filter_add_pattern(filter, (std::string("*.") + upper).c_str());
      g_free(lower);
      g_free(upper);
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (spec.default_path && !spec.default_path->empty()) {
    const std::string& path = *spec.default_path;
    // An existing folder opens there. When saving, any other path splits into a folder, used only
    // if it exists, and a suggested name. When opening, the path is selected as a file.
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (save) {
      char* folder = g_path_get_dirname(path.c_str());
      char* name = g_path_get_basename(path.c_str());
      if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
      gtk_file_chooser_set_current_name(chooser, name);
      g_free(folder);
      g_free(name);
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
  }
  // The FileState is freed only in file_response.
  g_signal_connect(dialog, "response", G_CALLBACK(file_response), new FileState{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace fw::gtk
