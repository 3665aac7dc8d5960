// The clock update: hands, digital time, date line and the hourly time signal.
#pragma once
#include <cstdint>

int16_t clock_tick(int16_t reset);
