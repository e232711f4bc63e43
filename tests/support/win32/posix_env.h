// setenv and unsetenv for the Windows test build, which the tests use to
// point ORUAPI_COM<n> somewhere; included in every test file by the build.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);

#ifdef __cplusplus
}
#endif
