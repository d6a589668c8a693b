#include "Program.h"

#include <malloc.h>

int main(int argc, char* argv[])
{
    // A fixed threshold: the allocator otherwise raises it after a large block is freed (a
    // library read), and later large blocks then land among small long-lived ones, where
    // freeing them returns nothing (about 20 MB more with the editor open on a large library).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return Quillet::runProgram(argc, argv);
}
