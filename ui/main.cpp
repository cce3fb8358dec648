#include "start_up.h"

#include "platform/application.h"

int main(int argc, char** argv)
{
    return RunApplication(argc, argv, StartUp);
}
