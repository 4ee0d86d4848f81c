/*
 * Gives run a GTK backend; main then returns zero.
 */
#include "fw/gtk.hpp"
#include "run.hpp"

int main() { brenvo::run(fw::gtk::make_backend()); }
