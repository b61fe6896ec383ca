#pragma once

// The tool's version, as the build gives it (PELLIX_VERSION of the generated
// util/Version.h); on its own so that the usage text can show it without the
// movie job's headers.
extern char g_sVersion[20];
