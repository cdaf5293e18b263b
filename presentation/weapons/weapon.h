#pragma once
// Weapons moved to presentation/animation/; this name stays for the files that still include it.
#include "presentation/animation/weapon.h"
