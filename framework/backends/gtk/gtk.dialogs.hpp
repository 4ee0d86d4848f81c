#pragma once
// Native dialogs: GtkMessageDialog and GtkFileChooserNative, shown without a nested loop; the
// answer arrives through the "response" signal on the UI thread.
#include "fw/runtime.hpp"

namespace fw::gtk {

class Backend;

class GtkDialogs final : public DialogService {
 public:
  explicit GtkDialogs(Backend& backend) : backend_(backend) {}
  void show_message(const MessageDialogSpec& spec, std::function<void(bool)> done) override;
  void show_file(const FileDialogSpec& spec,
                 std::function<void(std::optional<std::vector<std::string>>)> done) override;

 private:
  Backend& backend_;
};

}  // namespace fw::gtk
