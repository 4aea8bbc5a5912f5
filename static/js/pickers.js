// Pickers that let people choose records by name, never by typing an id.
//   select[data-lookup="/lookups/…"]  is filled with the list's names; the
//       value it was rendered with stays selected. data-groups-first="x"
//       lists the group x (users' kinds) first.
//   [data-picker="customers"|"products"]  a search-as-you-type field: its
//       [data-picker-input] searches, choosing a row fills the hidden
//       [data-picker-value]; text that names no chosen record blocks the form.
//       An emptied field sends the hidden field's data-empty ("0" without).
//   select[data-customer-addresses="#picker"]  the addresses of the customer
//       chosen in that picker; with data-default="billing_address_id" (or
//       shipping_…) the customer's one address for that use is chosen.
//   [data-lookup-name] data-id="…"  shows the name of a record of a list.
//   input[data-exact-time="name"]  a date-time field whose form value is the
//       hidden field `name`: untouched, it sends back the stored time exactly.
(function () {
  "use strict";

  var cache = {};
  function getJSON(url) {
    if (!cache[url]) {
      cache[url] = fetch(url).then(function (r) {
        if (!r.ok) throw new Error(r.status + " " + r.statusText);
        return r.json();
      });
      cache[url].catch(function () { delete cache[url]; });
    }
    return cache[url];
  }

  function option(value, text, selected) {
    var o = document.createElement("option");
    o.value = value;
    o.textContent = text;
    if (selected) { o.selected = true; o.defaultSelected = true; }
    return o;
  }

  function groupLabel(g) {
    var names = { contact: "Customer contacts", user: "Staff", admin: "Administrators" };
    return names[g] || (g ? g.charAt(0).toUpperCase() + g.slice(1) : "Other");
  }

  // Rebuilds the select from items, keeping the current value when the list
  // has it; otherwise the placeholder stays chosen, so a record that is not
  // in the list can never be sent.
  function fillSelect(select, items) {
    var current = select.value;
    var placeholder = select.dataset.placeholder || "Choose…";
    select.textContent = "";
    var found = items.some(function (it) { return String(it.id) === current; });
    select.appendChild(option("", placeholder, !found));
    var first = select.dataset.groupsFirst;
    var grouped = items.some(function (it) { return it.group; });
    if (!grouped) {
      items.forEach(function (it) {
        select.appendChild(option(it.id, it.name, String(it.id) === current));
      });
      return;
    }
    var groups = {}, order = [];
    items.forEach(function (it) {
      if (!groups[it.group]) { groups[it.group] = []; order.push(it.group); }
      groups[it.group].push(it);
    });
    order.sort(function (a, b) { return (a === first ? -1 : 0) - (b === first ? -1 : 0); });
    order.forEach(function (g) {
      var og = document.createElement("optgroup");
      og.label = groupLabel(g);
      groups[g].forEach(function (it) { og.appendChild(option(it.id, it.name, String(it.id) === current)); });
      select.appendChild(og);
    });
  }

  function loadLookup(select) {
    getJSON(select.dataset.lookup).then(function (items) { fillSelect(select, items || []); })
      .catch(function () { select.title = "The list could not be loaded; the current choice is kept."; });
  }

  function showName(el) {
    var url = el.dataset.lookupName, id = el.dataset.id;
    if (!id || id === "0") { el.textContent = "—"; el.classList.add("has-text-grey"); return; }
    getJSON(url).then(function (items) {
      var hit = (items || []).filter(function (it) { return String(it.id) === id; })[0];
      el.textContent = hit ? hit.name : "Unknown (no record " + id + ")";
      if (hit && el.dataset.href) {
        var a = document.createElement("a");
        a.href = el.dataset.href.replace("{id}", encodeURIComponent(id));
        a.textContent = hit.name;
        el.textContent = "";
        el.appendChild(a);
      }
      if (!hit) el.classList.add("has-text-danger");
    }).catch(function () { el.textContent = "(name not available)"; });
  }

  // --- search-as-you-type pickers ------------------------------------------
  var sources = {
    customers: {
      url: function (q) { return "/pick/customers?limit=10&q=" + encodeURIComponent(q); },
      label: function (r) { return r.name; },
      detail: function (r) { return r.trading_name && r.trading_name !== r.name ? r.trading_name : ""; },
      invalid: "Choose a customer from the list."
    },
    products: {
      url: function (q) { return "/pick/products?limit=10&q=" + encodeURIComponent(q); },
      label: function (r) { return r.title; },
      detail: function (r) { return r.model_number && r.model_number.Valid ? r.model_number.String : r.item_code; },
      invalid: "Choose a product from the list."
    }
  };

  function setupPicker(box) {
    // A box is set up once, however many swaps around it announce it.
    if (box.dataset.pickerReady) return;
    box.dataset.pickerReady = "1";
    var src = sources[box.dataset.picker];
    var input = box.querySelector("[data-picker-input]");
    var hidden = box.querySelector("[data-picker-value]");
    var menu = document.createElement("div");
    menu.className = "picker-menu box";
    menu.setAttribute("role", "listbox");
    menu.id = input.id + "-list";
    menu.hidden = true;
    input.parentNode.appendChild(menu);
    input.setAttribute("role", "combobox");
    input.setAttribute("aria-autocomplete", "list");
    input.setAttribute("aria-controls", menu.id);
    input.setAttribute("aria-expanded", "false");
    input.setAttribute("autocomplete", "off");
    var chosen = input.value, rows = [], active = -1, timer = null, seq = 0;

    function validate() {
      var ok = input.value === chosen && (hidden.value !== "" && hidden.value !== "0" || !input.required);
      if (input.value === "" && !input.required) { hidden.value = "empty" in hidden.dataset ? hidden.dataset.empty : "0"; ok = true; chosen = ""; }
      input.setCustomValidity(ok ? "" : src.invalid);
      return ok;
    }
    function close() { menu.hidden = true; input.setAttribute("aria-expanded", "false"); active = -1; }
    function choose(i) {
      var r = rows[i];
      if (!r) return;
      chosen = src.label(r);
      input.value = chosen;
      hidden.value = r.id;
      close();
      validate();
      box.dispatchEvent(new CustomEvent("picker-change", { bubbles: true, detail: { id: r.id, record: r } }));
    }
    function highlight(i) {
      var items = menu.querySelectorAll(".picker-item");
      items.forEach(function (it, k) {
        it.classList.toggle("is-active", k === i);
        it.setAttribute("aria-selected", k === i ? "true" : "false");
      });
      active = i;
      if (items[i]) input.setAttribute("aria-activedescendant", items[i].id);
    }
    function render(list, q) {
      rows = list || [];
      menu.textContent = "";
      if (!rows.length) {
        var none = document.createElement("div");
        none.className = "picker-empty has-text-grey";
        none.textContent = "Nothing matches “" + q + "”.";
        menu.appendChild(none);
      }
      rows.forEach(function (r, i) {
        var item = document.createElement("a");
        item.className = "picker-item";
        item.id = menu.id + "-" + i;
        item.setAttribute("role", "option");
        item.href = "#";
        var strong = document.createElement("span");
        strong.textContent = src.label(r);
        item.appendChild(strong);
        var d = src.detail(r);
        if (d) {
          var small = document.createElement("span");
          small.className = "picker-detail";
          small.textContent = d;
          item.appendChild(small);
        }
        item.addEventListener("mousedown", function (e) { e.preventDefault(); choose(i); });
        menu.appendChild(item);
      });
      menu.hidden = false;
      input.setAttribute("aria-expanded", "true");
      highlight(rows.length ? 0 : -1);
    }
    input.addEventListener("input", function () {
      validate();
      clearTimeout(timer);
      var q = input.value.trim();
      if (!q) { close(); return; }
      timer = setTimeout(function () {
        var mine = ++seq;
        fetch(src.url(q)).then(function (r) { return r.ok ? r.json() : []; }).then(function (list) {
          if (mine === seq && document.activeElement === input) render(list, q);
        }).catch(function () { /* the field stays unchosen */ });
      }, 200);
    });
    input.addEventListener("keydown", function (e) {
      if (menu.hidden) return;
      if (e.key === "ArrowDown") { e.preventDefault(); highlight(Math.min(active + 1, rows.length - 1)); }
      else if (e.key === "ArrowUp") { e.preventDefault(); highlight(Math.max(active - 1, 0)); }
      else if (e.key === "Enter") { if (active >= 0) { e.preventDefault(); choose(active); } }
      else if (e.key === "Escape") { close(); }
    });
    input.addEventListener("blur", function () { setTimeout(close, 150); });
    validate();
  }

  // --- customer addresses ------------------------------------------------------
  function addressText(a) {
    var place = [a.city, a.state_shortform && a.state_shortform.Valid ? a.state_shortform.String : "", a.postcode]
      .filter(Boolean).join(" ");
    return a.name + " — " + [a.address.replace(/\s*\n\s*/g, ", "), place].filter(Boolean).join(", ");
  }

  function loadAddresses(select, customerId, keep) {
    if (!customerId || customerId === "0") { fillSelect(select, []); return; }
    var current = keep ? select.value : "";
    fetch("/api/v1/addresses/customer/" + encodeURIComponent(customerId)).then(function (r) {
      if (!r.ok) throw new Error(r.statusText);
      return r.json();
    }).then(function (list) {
      select.value = current;
      var items = (list || []).map(function (a) { return { id: a.id, name: addressText(a) }; });
      if (!keep) select.textContent = "";
      fillSelect(select, items);
      if (!keep && select.dataset.default) chooseDefault(select, customerId);
    }).catch(function () { /* the rendered choice stays */ });
  }

  // A newly chosen customer's one billing (or shipping) address, named by
  // data-default, is chosen for it.
  function chooseDefault(select, customerId) {
    getJSON("/customers/" + encodeURIComponent(customerId) + "/sale_defaults").then(function (d) {
      var v = d && d[select.dataset.default];
      if (!v || !v.Valid || select.value !== "") return;
      if (!select.querySelector("option[value='" + v.Int32 + "']")) return;
      select.value = String(v.Int32);
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }).catch(function () { /* nothing is chosen */ });
  }

  // --- exact times ---------------------------------------------------------------
  // The stored time as the page prints it ("2024-03-07 06:15:43.12 +0000 UTC")
  // to RFC 3339 ("2024-03-07T06:15:43.12Z").
  function rfc3339(printed) {
    var m = /^(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2}(?:\.\d+)?) ([+-])(\d{2})(\d{2})/.exec(printed || "");
    if (!m) return null;
    var zone = m[4] === "00" && m[5] === "00" ? "Z" : m[3] + m[4] + ":" + m[5];
    return m[1] + "T" + m[2] + zone;
  }

  function setupExactTime(input) {
    var hidden = input.form.querySelector("input[name='" + input.dataset.exactTime + "']");
    var original = rfc3339(input.dataset.stored);
    if (original) input.value = original.slice(0, 19);
    input.dataset.shown = input.value;
    function sync() {
      var v;
      if (input.value === input.dataset.shown) {
        v = original ? { Time: original, Valid: true } : { Time: "0001-01-01T00:00:00Z", Valid: false };
      } else if (input.value === "") {
        v = { Time: "0001-01-01T00:00:00Z", Valid: false };
      } else {
        v = { Time: (input.value.length === 16 ? input.value + ":00" : input.value) + "Z", Valid: true };
      }
      hidden.value = JSON.stringify(v);
    }
    input.addEventListener("input", sync);
    input.addEventListener("change", sync);
    sync();
  }

  // A hidden id that follows a select while the two were equal when the
  // page was drawn (the contact of an enquiry is kept under two ids).
  function setupFollow(hidden) {
    var select = hidden.form.querySelector("[name='" + hidden.dataset.follow + "']");
    if (!select) return;
    if (hidden.value !== select.value && hidden.value !== "0") return;
    select.addEventListener("change", function () { hidden.value = select.value || "0"; });
  }

  function init(root) {
    root.querySelectorAll("select[data-lookup]").forEach(loadLookup);
    root.querySelectorAll("[data-lookup-name]").forEach(showName);
    root.querySelectorAll("[data-picker]").forEach(setupPicker);
    root.querySelectorAll("input[data-exact-time]").forEach(setupExactTime);
    root.querySelectorAll("input[data-follow]").forEach(setupFollow);
    root.querySelectorAll("select[data-customer-addresses]").forEach(function (select) {
      var picker = document.querySelector(select.dataset.customerAddresses);
      if (!picker) return;
      var hidden = picker.querySelector("[data-picker-value]");
      loadAddresses(select, hidden.value, true);
      picker.addEventListener("picker-change", function (e) { loadAddresses(select, String(e.detail.id), false); });
    });
  }

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", function () { init(document); });
  } else {
    init(document);
  }
  document.addEventListener("htmx:afterSettle", function (e) { init(e.target); });
})();
