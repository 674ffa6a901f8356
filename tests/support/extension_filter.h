// Hides one name from the driver's GL_EXTENSIONS string, as a driver without
// that extension would answer. It acts on what initExtensions reads, through
// its driverStrings seam; the driver itself, and GLU, still see every
// extension.
#pragma once

// nullptr shows every name again.
void hideExtension(const char* name);
