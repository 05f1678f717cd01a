// pellora-kiosk: the kiosk window of the family dashboard. Reads no command-line arguments.
#include "pellora/kiosk/host.h"

int main() { return pellora::kiosk::run(); }
