// vessa_vision: the camera sidecar.
#include "program.h"

int main() { return pellora::vision::vision_program({}); }
