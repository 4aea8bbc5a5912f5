// CustomerContacts: a customer's contact people and what a new enquiry or
// document for the customer starts with (its one billing and one shipping
// address, GST by its country). A contact person is a row of users of type
// 'contact' (the row that an enquiry's contact names), linked to the customer
// in customer_contacts with a role, or named as the contact of one of the
// customer's enquiries. Kept apart from Queries, whose catalogue is fixed;
// errors come back unchanged; no state of its own, shared by all request
// threads without locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "core/nullable.h"
#include "core/record.h"
#include "db/driver/dbtx.h"

namespace kez {

#define KEZ_CONTACT_DATA(X)                           \
  X(std::string, first_name, "FirstName")             \
  X(std::string, last_name, "LastName")               \
  X(std::string, email, "Email")                      \
  X(kez::NullableString, mobile, "Mobile")            \
  X(kez::NullableString, direct_phone, "DirectPhone") \
  X(kez::NullableString, phone, "Phone")              \
  X(kez::NullableString, phone_extension, "PhoneExtension")
#define KEZ_CUSTOMER_CONTACT_FIELDS(X)  \
  X(int32_t, id, "ID")                  \
  X(int32_t, customer_id, "CustomerID") \
  KEZ_CONTACT_DATA(X)                   \
  X(std::string, role, "Role")
// One contact person of a customer; `id` is the person's users.id.
struct CustomerContact {
  KEZ_RECORD(CustomerContact, KEZ_CUSTOMER_CONTACT_FIELDS)
};

#define KEZ_SALE_DEFAULTS_FIELDS(X)                               \
  X(kez::NullableInt32, billing_address_id, "BillingAddressID")   \
  X(kez::NullableInt32, shipping_address_id, "ShippingAddressID") \
  X(bool, gst, "Gst")
// What a new enquiry or document of the customer starts with: the address
// when the customer has exactly one for the use (a "both" address counts for
// each), and whether GST applies in the customer's country.
struct SaleDefaults {
  KEZ_RECORD(SaleDefaults, KEZ_SALE_DEFAULTS_FIELDS)
};

#define KEZ_COUNTRY_GST_FIELDS(X) X(int32_t, id, "ID") X(std::string, name, "Name") X(bool, gst, "Gst")
// A country and whether its customers start with GST.
struct CountryGst {
  KEZ_RECORD(CountryGst, KEZ_COUNTRY_GST_FIELDS)
};

class CustomerContacts {
 public:
  explicit CustomerContacts(DBTX& db) : db_(&db) {}

  // The customer's contacts by first and last name.
  Result<std::vector<CustomerContact>> List(const Context& ctx, int32_t customer_id) const;
  // One contact of the customer; NoRows when the person is not its contact.
  Result<CustomerContact> Get(const Context& ctx, int32_t customer_id, int32_t user_id) const;
  // Adds a contact person (a new users row of type 'contact') to the
  // customer, both rows in one transaction; returns the person's id.
  Result<int32_t> Add(const Context& ctx, const CustomerContact& contact) const;
  // Changes the person's name, e-mail and phones (only a row of type
  // 'contact', never staff) and the role with this customer, linking the
  // person to it if only an enquiry did, in one transaction. The caller
  // checks with Get that the person is the customer's contact.
  Error Update(const Context& ctx, const CustomerContact& contact) const;

  // NoRows when there is no such customer.
  Result<SaleDefaults> Defaults(const Context& ctx, int32_t customer_id) const;

  // Every country with whether its customers start with GST, by name.
  Result<std::vector<CountryGst>> ListCountryGst(const Context& ctx) const;
  Error SetCountryGst(const Context& ctx, int32_t country_id, bool gst) const;

 private:
  DBTX* db_;
};

}  // namespace kez
