#pragma once

namespace velquist {

// Root reads and searches every folder whatever its mode, so a permission case runs again in a
// child that has become an ordinary user (nobody), in a scratch folder of that user's own, as
// this test program running only the current test function and data row. Returns the child's
// exit status (0 when the case passed there), or -1 when this process is no root, which then
// runs the case itself.
int RunCaseAsOrdinaryUser();

}  // namespace velquist
