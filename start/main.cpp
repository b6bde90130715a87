// Тамвирон: a quiz on the laboratory works of the course in occupational
// safety and ecology.
#include "startup.h"

int main(int argc, char *argv[])
{
    return runTamviron(argc, argv);
}
