#include "tests/audio/AudioFixture.h"
