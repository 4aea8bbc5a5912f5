/*
 * CompanyLetterhead builds the letterhead as a function-local static on the first call. Every
 * later call returns a reference to that same object, which lives until the program exits. C++
 * runs the initialisation only once, even when several threads reach the first call together.
 */
#include "pdf/letterhead.h"

namespace kez::pdf {

const Letterhead& CompanyLetterhead() {
  static const Letterhead kLetterhead{
      .company_name = "KEZ TECHNICAL SUPPLY",
      .registration_line = "Kez Technical Supply Pty Ltd   ABN 47 600 128 315   ACN 600 128 315",
      .contact_values = "+61 2 5550 0140\n+61 2 5550 0141\nsales@kez.example\nwww.kez.example",
      .street_address = "Unit 7, 42 Foundry Road\nSilverwater NSW 2128\nAustralia",
      .tagline = "Measure.\nControl.\nDeliver.",
      .web_address = "https://www.kez.example",
      .logo_path = "static/images/kezlogosmall.png",
      .fields_heading = "Kez Technical Supply represents leading manufacturers in",
      .fields = {"Process Instrumentation", "Flow Measurement", "Laboratory Equipment",
                 "Industrial Automation"},
      .closing_fields = {"Test & Calibration", "\u2014 Technical Service & Support"},
  };
  return kLetterhead;
}

}  // namespace kez::pdf
