// Ostrak, the updater installed beside the program (what it does: Updater.h).
#include "outside/updater/Updater.h"

int main(int argc, char** argv) { return qv::updater::RunUpdater(argc, argv); }
