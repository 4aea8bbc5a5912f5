// Text forms of numbers as template users expect them: integers in decimal,
// floats in their shortest exact form ("2.5", "1e+06"), and the JSON form that
// script contexts use. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kez::templates {

void AppendInt(int64_t i, std::string* out);
// The default form: shortest digits, exponent form below 1e-4 and from 1e+06.
void AppendFloat(double f, std::string* out);
// As JSON writes numbers: plain notation from 1e-6 up to 1e21, "null" for NaN
// and the infinities, which JSON cannot carry.
void AppendFloatJson(double f, std::string* out);

}  // namespace kez::templates
