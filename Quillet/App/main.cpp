#include "Program.h"

int main(int argc, char* argv[])
{
    return Quillet::runProgram(argc, argv);
}
