#include "app/Application.h"

int main(int argc, char** argv) { return qmv::RunProgram(argc, argv); }
