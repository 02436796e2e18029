/*
 * Program entry: arranges a clean end on interrupt, then runs the program.
 */
#include "app/Application.h"
#include "platform/Interrupts.h"

int main(int argc, char** argv) {
    qmv::EndCleanlyOnInterrupt();
    return qmv::RunProgram(argc, argv);
}
