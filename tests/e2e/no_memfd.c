/*
 * Defines a memfd_create that fails with ENOSYS, as without kernel support.
 */
#define _GNU_SOURCE
#include <errno.h>
int memfd_create(const char* name, unsigned flags) { (void)name; (void)flags; errno = ENOSYS; return -1; }
