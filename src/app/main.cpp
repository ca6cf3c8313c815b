/*
 * Exits with the status RunSetup returns for default-constructed entry hooks.
 */
#include "app/Setup.h"

int main() {
    EntryHooks hooks;
    return RunSetup(hooks);
}
