// The document pages' behaviour: the user picker that this browser
// remembers, address and customer pickers of the new-document form, the
// line-item editor (add, edit, delete through /line_items/ajax_*, prices
// worked out in whole cents), the product picker, and PDF generation with
// its preview. Panels open and close with data-toggle and data-close.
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

  function postForm(url, fields) {
    return fetch(url, {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams(fields).toString()
    }).then(function (resp) {
      return resp.text().then(function (text) { return { ok: resp.ok, status: resp.status, text: text }; });
    });
  }

  function getJSON(url) {
    return fetch(url).then(function (resp) {
      if (!resp.ok) return resp.text().then(function (t) { throw new Error(t.trim() || resp.statusText); });
      return resp.json();
    });
  }

  // The number at the start of a text, as the PDF reads prices and
  // quantities: "4" and "4 m" are 4, "lot" is no number.
  function leadingNumber(text) {
    var m = /^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)/.exec(String(text || ""));
    return m ? parseFloat(m[1]) : NaN;
  }

  // Whole cents to the stored text: 123456 -> "1234.56", -5 -> "-0.05".
  function money(cents) {
    var neg = cents < 0;
    cents = Math.abs(cents);
    var text = Math.floor(cents / 100) + "." + String(cents % 100).padStart(2, "0");
    return neg ? "-" + text : text;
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
      url: function (q) { return "/api/v1/customers/search?limit=8&q=" + encodeURIComponent(q); },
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
    return fetch("/document_desk/address_options/" + encodeURIComponent(customer.id)).then(function (resp) {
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
        form.elements.kez_reference.value = e.title;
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

  // ---- product picker of the line-item form -------------------------

  function setupProductPicker(form) {
    var input = $("#li-product-search", form);
    var hidden = $("#li-product-id", form);
    var field = input.closest(".product-picker");
    var results = $(".picker-results", field);
    var chosen = $(".picker-chosen", field);
    searchPicker(input, results, {
      url: function (q) { return "/api/v1/products/search?limit=8&q=" + encodeURIComponent(q); },
      noun: "product",
      failed: "Products",
      label: function (p) { return p.title + (nullableText(p.model_number) ? " · " + p.model_number.String : ""); },
      choose: function (p) { chooseProduct(form, p); },
    });
    form.chooseProduct = function (p) {
      hidden.value = p ? String(p.id) : "";
      results.textContent = "";
      input.value = "";
      chosen.textContent = "";
      if (!p) return;
      var model = nullableText(p.model_number);
      chosen.appendChild(document.createTextNode("Product: " + p.title + (model ? " (" + model + ")" : "") + " "));
      var clear = document.createElement("button");
      clear.type = "button";
      clear.className = "button is-small is-text";
      clear.textContent = "Remove";
      clear.addEventListener("click", function () { form.chooseProduct(null); });
      chosen.appendChild(clear);
    };
  }

  function chooseProduct(form, p) {
    form.chooseProduct(p);
    var title = $("#li-title", form), description = $("#li-description", form);
    if (!title.value.trim()) title.value = p.title;
    if (!description.value.trim() && p.description) description.value = p.description;
  }

  // ---- line-item editor ----------------------------------------------

  function editorForm() { return $("#line-item-form"); }

  function documentID() {
    var form = editorForm();
    return form ? form.dataset.documentId : "";
  }

  function itemNumbersInTable() {
    return $all("#line-items-body tr[id^='line-item-']").map(function (tr) {
      return parseFloat(tr.cells[0].textContent);
    }).filter(function (n) { return !isNaN(n); });
  }

  // The next free number, as the server assigns it: the highest plus one.
  function suggestedItemNumber() {
    var numbers = itemNumbersInTable();
    var max = numbers.length ? Math.max.apply(null, numbers) : 0;
    return (max + 1).toFixed(2);
  }

  function priceKind(form) {
    var checked = form.querySelector("input[name=price_kind]:checked");
    return checked ? checked.value : "amount";
  }

  function showPriceKind(form) {
    var kind = priceKind(form);
    $all("[data-price-kind]", form).forEach(function (el) { el.hidden = el.dataset.priceKind !== kind; });
  }

  // The stored fields of the line from the form, or an error text. Amounts
  // are whole cents, so the stored total is exactly what the PDF adds up:
  // gross_price holds the line's total after its discount.
  function lineFields(form) {
    var f = {
      title: $("#li-title", form).value.trim(),
      description: $("#li-description", form).value,
      quantity: $("#li-quantity", form).value.trim(),
      option: $("#li-option", form).checked ? "1" : "0",
      product_id: $("#li-product-id", form).value,
      item_number: $("#li-item-number", form).value.trim(),
      has_text_prices: "0", has_price: "1",
      unit_price_string: "", gross_price_string: "",
      gross_unit_price: "", net_unit_price: "",
      discount_percent: "", discount_amount_unit: "", discount_amount_total: "",
      gross_price: "", net_price: ""
    };
    if (!f.title) return { error: "Enter a title for the line." };
    if (f.item_number && !/^\d{1,8}(\.\d{1,2})?$/.test(f.item_number)) {
      return { error: "The item number must be a number such as 3 or 2.50." };
    }
    var preview;
    if (priceKind(form) === "text") {
      var text = $("#li-text-price", form).value.trim();
      if (!text) return { error: "Enter the text price, for example POA." };
      f.has_text_prices = "1";
      f.has_price = "0";
      f.unit_price_string = text;
      f.gross_price_string = text;
      preview = "Priced as “" + text + "”: the line adds nothing to the totals.";
      return { fields: f, preview: preview };
    }
    var unitText = $("#li-unit-price", form).value.trim();
    if (unitText === "") return { error: "Enter a unit price, or choose a text price such as POA." };
    var unit = parseFloat(unitText);
    if (isNaN(unit)) return { error: "The unit price must be a number." };
    var qty = leadingNumber(f.quantity);
    if (isNaN(qty)) return { error: "The quantity must start with a number (such as 4 or 2 m) to work out the price." };
    var unitCents = Math.round(unit * 100);
    var grossCents = Math.round(qty * unitCents);
    var discountText = $("#li-discount", form).value.trim();
    var discountCents = 0, discountUnitCents = 0, discountNote = "";
    if (discountText !== "") {
      var d = parseFloat(discountText);
      if (isNaN(d) || d < 0) return { error: "The discount must be a number, 0 or more." };
      if ($("#li-discount-kind", form).value === "percent") {
        if (d > 100) return { error: "A discount cannot be more than 100%." };
        discountCents = Math.round(grossCents * d / 100);
        discountUnitCents = Math.round(unitCents * d / 100);
        f.discount_percent = d.toFixed(2);
        discountNote = " less " + d + "% ($" + money(discountCents) + ")";
      } else {
        discountCents = Math.round(d * 100);
        if (grossCents >= 0 && discountCents > grossCents) {
          return { error: "The discount ($" + money(discountCents) + ") is more than the line's price ($" + money(grossCents) + ")." };
        }
        discountUnitCents = qty ? Math.round(discountCents / qty) : 0;
        discountNote = " less $" + money(discountCents);
      }
      f.discount_amount_unit = money(discountUnitCents);
      f.discount_amount_total = money(discountCents);
    }
    var totalCents = grossCents - discountCents;
    f.gross_unit_price = money(unitCents);
    f.net_unit_price = money(unitCents - discountUnitCents);
    f.gross_price = money(totalCents);
    f.net_price = money(totalCents);
    preview = "Line total: " + qty + " × $" + money(unitCents) + discountNote + " = $" + money(totalCents);
    return { fields: f, preview: preview };
  }

  function updatePreview(form) {
    var r = lineFields(form);
    var box = $("#li-preview", form);
    box.textContent = r.fields ? r.preview : "";
  }

  function resetEditor(form) {
    form.reset();
    form.elements.id.value = "";
    if (form.chooseProduct) form.chooseProduct(null);
    $("#li-item-number", form).value = suggestedItemNumber();
    $("#line-item-form-title", form).textContent = "Add a line item";
    $("#li-submit", form).textContent = "Add line item";
    $("#li-cancel", form).hidden = true;
    $all("#line-items-body tr.is-selected").forEach(function (tr) { tr.classList.remove("is-selected"); });
    showPriceKind(form);
    updatePreview(form);
  }

  function refreshLineItems() {
    if (window.htmx) window.htmx.trigger(document.body, "line-items-changed");
  }

  function wordError(action, reply) {
    var word = reply.text.trim();
    if (word === "NO-DATA") return "The line item could not be " + action + ": the form did not reach the server.";
    return "The line item could not be " + action + " (" + (word || reply.status) + "). Check the numbers and try again.";
  }

  function ids() {
    return $all("#line-items-body tr[id^='line-item-']").map(function (tr) { return tr.id.slice("line-item-".length); });
  }

  function saveLine(form) {
    var result = $("#line-item-result", form);
    var r = lineFields(form);
    if (r.error) { notice(result, "is-danger", r.error); return; }
    var f = r.fields;
    f.document_id = documentID();
    var editing = form.elements.id.value;
    // The form stays busy until the reply is in, so a double click adds one line.
    window.kez.busy(form, true);
    var done = function () { window.kez.busy(form, false); };
    if (editing) {
      f.id = editing;
      if (!f.item_number) { done(); notice(result, "is-danger", "Enter the item number."); return; }
      postForm("/line_items/ajax_edit", f).then(function (reply) {
        done();
        if (reply.text !== "SUCCESS") { notice(result, "is-danger", wordError("saved", reply)); return; }
        notice(result, "is-success", "Line " + f.item_number + " saved.");
        resetEditor(form);
        refreshLineItems();
      }).catch(function (err) { done(); notice(result, "is-danger", "The line item could not be saved: " + err.message); });
      return;
    }
    // The server numbers a new line itself; a number typed over the
    // suggestion is given to the new line right after.
    var before = ids();
    var wanted = f.item_number;
    var suggested = suggestedItemNumber();
    postForm("/line_items/ajax_add", f).then(function (reply) {
      if (reply.text !== "SUCCESS") { done(); notice(result, "is-danger", wordError("added", reply)); return null; }
      if (!wanted || parseFloat(wanted) === parseFloat(suggested)) return true;
      return getJSON("/line_items/get_table/" + encodeURIComponent(f.document_id)).then(function (rows) {
        var added = (rows || []).filter(function (row) { return before.indexOf(String(row.id)) < 0; })[0];
        if (!added) return true;
        f.id = String(added.id);
        return postForm("/line_items/ajax_edit", f).then(function (edit) {
          if (edit.text !== "SUCCESS") notice(result, "is-warning", "The line was added as " + added.item_number + "; its number could not be changed to " + wanted + ".");
          return true;
        });
      });
    }).then(function (added) {
      if (!added) return;
      done();
      notice(result, "is-success", "Line “" + f.title + "” added.");
      resetEditor(form);
      refreshLineItems();
    }).catch(function (err) { done(); notice(result, "is-danger", "The line item could not be added: " + err.message); });
  }

  // Called by the Edit buttons of the table rows.
  window.editLineItem = function (id) {
    var form = editorForm();
    if (!form) return;
    var result = $("#line-item-result", form);
    getJSON("/api/v1/line-items/" + encodeURIComponent(id)).then(function (item) {
      resetEditor(form);
      form.elements.id.value = String(item.id);
      $("#li-item-number", form).value = item.item_number;
      $("#li-title", form).value = item.title;
      $("#li-description", form).value = item.description;
      $("#li-quantity", form).value = item.quantity;
      $("#li-option", form).checked = !!item.option;
      var text = item.has_text_prices;
      form.querySelector("input[name=price_kind][value=" + (text ? "text" : "amount") + "]").checked = true;
      $("#li-text-price", form).value = text ? nullableText(item.unit_price_string) : "";
      $("#li-unit-price", form).value = text ? "" : nullableText(item.gross_unit_price);
      var percent = parseFloat(nullableText(item.discount_percent));
      var amount = parseFloat(nullableText(item.discount_amount_total));
      if (percent) {
        $("#li-discount-kind", form).value = "percent";
        $("#li-discount", form).value = String(percent);
      } else if (amount) {
        $("#li-discount-kind", form).value = "amount";
        $("#li-discount", form).value = amount.toFixed(2);
      }
      if (item.product_id && item.product_id.Valid) {
        getJSON("/api/v1/products/" + item.product_id.Int32).then(function (p) { form.chooseProduct(p); })
          .catch(function () { form.chooseProduct({ id: item.product_id.Int32, title: "#" + item.product_id.Int32 + " (not found)" }); });
      }
      $("#line-item-form-title", form).textContent = "Edit line " + item.item_number;
      $("#li-submit", form).textContent = "Save changes";
      $("#li-cancel", form).hidden = false;
      var row = document.getElementById("line-item-" + id);
      if (row) row.classList.add("is-selected");
      showPriceKind(form);
      updatePreview(form);
      notice(result, "", "");
      form.scrollIntoView({ behavior: "smooth", block: "nearest" });
      $("#li-title", form).focus();
    }).catch(function (err) { notice(result, "is-danger", "The line item could not be read: " + err.message); });
  };

  // Called by the Delete buttons of the table rows.
  window.deleteLineItem = function (id) {
    var form = editorForm();
    var row = document.getElementById("line-item-" + id);
    var label = row ? row.cells[0].textContent.trim() + " “" + row.cells[1].textContent.trim() + "”" : "#" + id;
    if (!window.confirm("Delete line " + label + "? This cannot be undone.")) return;
    var result = form ? $("#line-item-result", form) : null;
    postForm("/line_items/ajax_delete/" + encodeURIComponent(id), {}).then(function (reply) {
      if (reply.text !== "SUCCESS") {
        notice(result, "is-danger", reply.status === 404 ? "That line item no longer exists." : wordError("deleted", reply));
        refreshLineItems();
        return;
      }
      if (form && form.elements.id.value === String(id)) resetEditor(form);
      notice(result, "is-success", "Line " + label + " deleted.");
      refreshLineItems();
    }).catch(function (err) { notice(result, "is-danger", "The line item could not be deleted: " + err.message); });
  };

  function setupEditor(form) {
    setupProductPicker(form);
    form.addEventListener("submit", function (ev) { ev.preventDefault(); saveLine(form); });
    form.addEventListener("input", function () { updatePreview(form); });
    form.addEventListener("change", function (ev) {
      if (ev.target.name === "price_kind") showPriceKind(form);
      updatePreview(form);
    });
    $("#li-cancel", form).addEventListener("click", function () {
      resetEditor(form);
      notice($("#line-item-result", form), "", "");
    });
    resetEditor(form);
  }

  // The table's rows come from /line_items/get_table, which has no
  // discount or option column: those are added here from the same rows
  // read as JSON, so the unit and total columns say how a total came about.
  function decorateRows() {
    var id = documentID();
    if (!id) return;
    getJSON("/line_items/get_table/" + encodeURIComponent(id)).then(function (rows) {
      (rows || []).forEach(function (item) {
        var tr = document.getElementById("line-item-" + item.id);
        if (!tr || tr.dataset.decorated) return;
        tr.dataset.decorated = "1";
        var percent = parseFloat(nullableText(item.discount_percent));
        var amount = parseFloat(nullableText(item.discount_amount_total));
        var note = percent ? "less " + percent + "%" : amount ? "less $" + amount.toFixed(2) + " on the line" : "";
        // Lines stored elsewhere may carry a discount that their total
        // leaves out; the PDF prints that total, so say so.
        var undiscounted = Math.round(leadingNumber(item.quantity) * Math.round(parseFloat(nullableText(item.gross_unit_price)) * 100));
        var stored = Math.round(parseFloat(nullableText(item.gross_price)) * 100);
        var unapplied = note && amount && stored === undiscounted;
        if (unapplied) note = (percent ? percent + "%" : "$" + amount.toFixed(2)) + " discount not in this total: edit and save the line to apply it";
        if (note) {
          var small = document.createElement("div");
          small.className = "is-size-7 discount-note " + (unapplied ? "has-text-danger" : "has-text-grey");
          small.textContent = note;
          tr.cells[4].appendChild(small);
        }
        if (item.option) {
          var tag = document.createElement("span");
          tag.className = "tag is-warning is-light ml-1";
          tag.textContent = "Option";
          tr.cells[0].appendChild(tag);
        }
      });
    }).catch(function () { /* the plain rows stay */ });
  }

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
    var form = root.id === "line-item-form" ? root : $("#line-item-form", root);
    if (form && !form.dataset.ready) {
      form.dataset.ready = "1";
      setupEditor(form);
      decorateRows();
    }
  }

  document.addEventListener("DOMContentLoaded", function () { setup(document); });
  document.addEventListener("htmx:afterSettle", function (ev) {
    var target = ev.detail && ev.detail.elt;
    if (!target) return;
    if (target.id === "line-items-body") {
      decorateRows();
      var form = editorForm();
      if (form && !form.elements.id.value) $("#li-item-number", form).value = suggestedItemNumber();
      return;
    }
    setup(target.parentNode || document);
  });
})();
