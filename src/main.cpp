#include "run.hpp"

int main() { brenvo::run(); }
