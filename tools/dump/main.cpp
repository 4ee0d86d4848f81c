// context-dump: prints the built AppContext as one JSON document, or, with
//   context-dump --check COMMAND WINDOW WEBVIEW PAGE_URL
// the gate's answer for one call from that page.
#include <iostream>
#include <string_view>

#include "brenvo/context.hpp"
#include "context_json.hpp"

int main(int argc, char** argv) {
  const bool check = argc == 6 && std::string_view(argv[1]) == "--check";
  if (argc != 1 && !check) {
    std::cerr << "usage: context-dump [--check COMMAND WINDOW WEBVIEW PAGE_URL]\n";
    return 2;
  }
  const fw::AppContext context = brenvo::build_app_context(fw::AssetTable::empty());
  if (check)
    std::cout << brenvo::check_answer(context, argv[2], argv[3], argv[4], argv[5]) << "\n";
  else
    std::cout << brenvo::context_to_json(context).dump(2) << "\n";
  return 0;
}
