// The document pages' behaviour beyond what their HTML does: the user
// picker that this browser remembers, the address, customer and enquiry
// pickers of the new-document form, the addresses offered for the customer
// chosen in a sale's details, a product chosen for a line filling its empty
// title and description, and PDF generation with its preview. Panels open
// and close with data-toggle and data-close. Every figure of a line and of
// the totals comes from the server; nothing here works out money.
(function () {
  "use strict";

  var USER_KEY = "kez.user";

  // ---- small helpers -------------------------------------------------

  function $(sel, root) { return (root || document).querySelector(sel); }
  function $all(sel, root) { return Array.prototype.slice.call((root || document).querySelectorAll(sel)); }

  // Messages go through the pages' shared notifications (forms.js), so
  // they can be dismissed like every other.
  function notice(box, kind, text) {
    if (!box) return;
    box.textContent = "";
    if (!text) return;
    window.kez.notify(text, kind.replace(/^is-/, ""), { box: box });
  }

  function debounce(fn, ms) {
    var t = null;
    return function () {
      var args = arguments, self = this;
      clearTimeout(t);
      t = setTimeout(function () { fn.apply(self, args); }, ms);
    };
  }

  function getJSON(url) {
    return fetch(url).then(function (resp) {
      if (!resp.ok) return resp.text().then(function (t) { throw new Error(t.trim() || resp.statusText); });
      return resp.json();
    });
  }

  function nullableText(v) { return v && v.Valid ? v.String : ""; }

  // ---- panels, remembered user, address pickers ---------------------

  function restoreUser(root) {
    var stored = localStorage.getItem(USER_KEY);
    if (!stored) return;
    $all("select[data-remember-user]", root).forEach(function (sel) {
      if (sel.value) return;
      var known = Array.prototype.some.call(sel.options, function (o) { return o.value === stored; });
      if (known) sel.value = stored;
    });
  }

  document.addEventListener("change", function (ev) {
    var el = ev.target;
    if (el.matches("select[data-remember-user]") && el.value) localStorage.setItem(USER_KEY, el.value);
    if (el.matches("select[data-address-target]")) {
      var opt = el.selectedOptions[0];
      var box = $(el.dataset.addressTarget);
      if (opt && opt.value && box) box.value = opt.dataset[el.dataset.addressKind] || "";
    }
  });

  document.addEventListener("click", function (ev) {
    var toggle = ev.target.closest("[data-toggle]");
    if (toggle) {
      var panel = $(toggle.dataset.toggle);
      if (panel) {
        panel.hidden = !panel.hidden;
        // A preview loads when it opens, each time afresh: a draft changes.
        var frame = panel.hidden ? null : panel.querySelector("iframe[data-src]");
        if (frame) frame.src = frame.dataset.src;
        if (!panel.hidden) {
          var first = panel.querySelector("select, input:not([type=hidden]), textarea");
          if (first) first.focus();
        }
      }
      return;
    }
    var close = ev.target.closest("[data-close]");
    if (close) {
      var target = $(close.dataset.close);
      if (target) target.remove();
    }
  });

  // ---- search pickers ---------------------------------------------------

  // Wires a search box that lists up to eight matches from `opts.url(q)` as
  // buttons under it; `opts.label(row)` names a match and `opts.choose(row)`
  // takes it. Answers that arrive after the box has changed are dropped.
  function searchPicker(input, results, opts) {
    var search = debounce(function () {
      var q = input.value.trim();
      results.textContent = "";
      if (q.length < 2) return;
      getJSON(opts.url(q)).then(function (rows) {
        results.textContent = "";
        if (input.value.trim() !== q) return;
        rows = (rows || []).slice(0, 8);
        if (!rows.length) {
          var none = document.createElement("p");
          none.className = "help";
          none.textContent = "No " + opts.noun + " matches “" + q + "”.";
          results.appendChild(none);
          return;
        }
        rows.forEach(function (row) {
          var b = document.createElement("button");
          b.type = "button";
          b.className = "button is-small is-light picker-choice";
          b.setAttribute("role", "option");
          b.textContent = opts.label(row);
          b.addEventListener("click", function () { opts.choose(row); });
          results.appendChild(b);
        });
      }).catch(function (err) { notice(results, "is-danger", opts.failed + " could not be searched: " + err.message); });
    }, 250);
    input.addEventListener("input", search);
  }

  // ---- customer picker of the new-document form ---------------------

  function setupCustomerPicker(input) {
    if (input.dataset.ready) return;
    input.dataset.ready = "1";
    var field = input.closest(".customer-picker");
    var results = $(".picker-results", field);
    var chosen = $(".picker-chosen", field);
    searchPicker(input, results, {
      url: function (q) { return "/pick/customers?limit=8&q=" + encodeURIComponent(q); },
      noun: "customer",
      failed: "Customers",
      label: function (c) { return c.name + (c.trading_name && c.trading_name !== c.name ? " (" + c.trading_name + ")" : ""); },
      choose: function (c) { chooseCustomer(input, c, results, chosen); },
    });
  }

  // Lists the customer's addresses in the form's address pickers; `chosen`
  // (optional) picks the billing and shipping ones at once.
  function chooseCustomer(input, customer, results, chosen, picks) {
    results.textContent = "";
    input.value = customer.name;
    chosen.textContent = "Addresses of " + customer.name + " are listed below.";
    // Without picks, the customer's one billing and one shipping address.
    var defaults = picks ? Promise.resolve(picks) :
      fetch("/customers/" + encodeURIComponent(customer.id) + "/sale_defaults").then(function (r) {
        return r.ok ? r.json() : null;
      }).then(function (d) {
        var pick = function (v) { return v && v.Valid ? v.Int32 : 0; };
        return d ? [pick(d.billing_address_id), pick(d.shipping_address_id)] : null;
      }).catch(function () { return null; });
    return Promise.all([fetch("/document_desk/address_options/" + encodeURIComponent(customer.id)), defaults]).then(function (got) {
      var resp = got[0];
      picks = got[1];
      return resp.text().then(function (html) {
        if (!resp.ok) throw new Error(html.trim());
        $all(input.dataset.addressSelects).forEach(function (sel, i) {
          sel.innerHTML = html;
          var want = picks && picks[i];
          if (want && sel.querySelector("option[value='" + want + "']")) {
            sel.value = String(want);
            sel.dispatchEvent(new Event("change", { bubbles: true }));
          }
        });
      });
    }).catch(function (err) { chosen.textContent = "The addresses could not be read: " + err.message; });
  }

  function setupEnquiryPicker(input) {
    if (input.dataset.ready) return;
    input.dataset.ready = "1";
    var field = input.closest(".enquiry-picker");
    var results = $(".picker-results", field);
    var chosen = $(".picker-chosen", field);
    var form = input.closest("form");
    searchPicker(input, results, {
      url: function (q) { return "/api/v1/enquiries/search?q=" + encodeURIComponent(q); },
      noun: "open enquiry",
      failed: "Enquiries",
      label: function (e) { return e.title + (nullableText(e.customer_name) ? " · " + e.customer_name.String : ""); },
      choose: function (e) {
        results.textContent = "";
        input.value = e.title;
        chosen.textContent = "Enquiry #" + e.id + " chosen.";
        // The document belongs to the enquiry by its id; its reference
        // comes from the kind's series unless one is typed.
        form.elements.enquiry_id.value = e.id;
        var customerInput = $(input.dataset.customerInput, form);
        if (customerInput && e.customer_id) {
          var cf = customerInput.closest(".customer-picker");
          var pick = function (v) { return v && v.Valid ? v.Int32 : 0; };
          chooseCustomer(customerInput, { id: e.customer_id, name: nullableText(e.customer_name) || "#" + e.customer_id },
            $(".picker-results", cf), $(".picker-chosen", cf), [pick(e.billing_address_id), pick(e.shipping_address_id)]);
        }
      },
    });
  }

  // ---- sale pages ------------------------------------------------------

  // The pickers themselves are pickers.js's; what a choice means here:
  // a product fills the line's title and description when they are empty,
  // and a customer of a sale's details offers its addresses.
  document.addEventListener("picker-change", function (ev) {
    var record = ev.detail && ev.detail.record;
    if (!record) return;
    var lineForm = ev.target.closest("#sale-line-form");
    if (lineForm) {
      var title = lineForm.elements.title, description = lineForm.elements.description;
      if (title && !title.value.trim()) title.value = record.title || "";
      if (description && !description.value.trim() && record.description) description.value = record.description;
      return;
    }
    if (!ev.target.id) return;
    $all("select[data-customer-addresses-of='#" + ev.target.id + "']").forEach(function (sel) {
      window.htmx.ajax("GET", "/document_desk/address_options/" + encodeURIComponent(ev.detail.id),
        { target: sel, swap: "innerHTML" });
    });
  });

  // ---- PDF -------------------------------------------------------------

  document.addEventListener("click", function (ev) {
    var link = ev.target.closest("[data-generate-pdf]");
    if (!link) return;
    ev.preventDefault();
    // One PDF at a time: a second click while it is written does nothing.
    if (link.classList.contains("is-loading")) return;
    var result = $("#pdf-result");
    notice(result, "", "");
    link.classList.add("is-loading");
    fetch(link.getAttribute("href")).then(function (resp) {
      return resp.text().then(function (text) {
        link.classList.remove("is-loading");
        if (!resp.ok) {
          notice(result, "is-danger", "The PDF could not be generated: " + (text.trim() || resp.statusText));
          return;
        }
        window.htmx.ajax("GET", link.dataset.generatePdf + "?generated=1", { target: "#pdf-file", swap: "outerHTML" });
      });
    }).catch(function (err) {
      link.classList.remove("is-loading");
      notice(result, "is-danger", "The PDF could not be generated: " + err.message);
    });
  });

  // ---- start-up --------------------------------------------------------

  function setup(root) {
    restoreUser(root);
    $all("[data-customer-picker]", root).forEach(setupCustomerPicker);
    $all("[data-enquiry-picker]", root).forEach(setupEnquiryPicker);
  }

  document.addEventListener("DOMContentLoaded", function () { setup(document); });
  document.addEventListener("htmx:afterSettle", function (ev) {
    var target = ev.detail && ev.detail.elt;
    if (!target) return;
    setup(target.parentNode || document);
  });
})();
