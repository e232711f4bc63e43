// setenv and unsetenv for the Windows test build, which the tests use to
// point ORUAPI_COM<n> somewhere, and the number of SIGHUP (which Windows
// lacks) for orutool's interrupt tests; included in every test file by the
// build.
#pragma once

#include <signal.h>

#ifndef SIGHUP
#define SIGHUP 1
#endif

#ifdef __cplusplus
extern "C" {
#endif

int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);

#ifdef __cplusplus
}
#endif
