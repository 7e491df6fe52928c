// Takes the locale of the environment for a test program, as the admin panel
// does when it starts. A locale that the environment names but the machine
// lacks ends the run with an error: running in the C locale instead would
// pass a Spanish run that checked nothing Spanish.
#pragma once

namespace qv::testing {

// Sets the C library's locale from the environment (and, with `cppGlobal`,
// the C++ global locale too). On failure prints why on stderr and returns
// false; the caller ends the program with status 2.
bool TakeEnvironmentLocale(bool cppGlobal);

}  // namespace qv::testing
