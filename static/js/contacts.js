// A customer's contact people in the enquiry and document forms, and the
// customer form's ABN check.
//   select[data-contacts-of="#picker"]  the contacts of the customer chosen in
//       that picker, by name (the server's options fragment).
//   datalist[data-contacts-of="#picker"]  the same names, offered to a text field.
//   [data-contact-add="#field"] data-customer-of="#picker"  opens the new-contact
//       form in the page's dialog; the person added is chosen in #field.
//   input[name=gst][data-gst-of="#picker"]  ticked as the chosen customer's
//       country says (a radio pair: the one whose value is 1 or 0).
//   input[data-abn-check="/url"]  shows the server's word on the typed ABN and
//       holds the save while it is a problem.
(function () {
  "use strict";

  function customerOf(selector) {
    var picker = document.querySelector(selector);
    var hidden = picker && picker.querySelector("[data-picker-value]");
    var id = hidden ? hidden.value : "";
    return id && id !== "0" ? id : "";
  }

  function getText(url) {
    return fetch(url).then(function (r) {
      return r.text().then(function (t) {
        if (!r.ok) throw { status: r.status, text: t };
        return t;
      });
    });
  }

  // Puts the options fragment into the field: a select takes it whole; a
  // text field takes the chosen person's name, and its list the names.
  function applyOptions(field, html, choose) {
    var holder = document.createElement("select");
    holder.innerHTML = html;
    if (field.tagName === "SELECT") {
      field.innerHTML = html;
      field.dispatchEvent(new Event("change", { bubbles: true }));
      return;
    }
    if (field.tagName === "DATALIST") {
      field.textContent = "";
      Array.prototype.forEach.call(holder.options, function (o) {
        if (!o.dataset.name) return;
        var item = document.createElement("option");
        item.value = o.dataset.name;
        field.appendChild(item);
      });
      return;
    }
    var chosen = holder.options[holder.selectedIndex];
    if (choose && chosen && chosen.dataset.name) {
      field.value = chosen.dataset.name;
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }
    var list = field.list;
    if (list) applyOptions(list, html, false);
  }

  function loadContacts(field, customerId) {
    if (!customerId) {
      if (field.tagName === "SELECT") field.innerHTML = "<option value=\"\">Choose the customer first</option>";
      else if (field.tagName === "DATALIST") field.textContent = "";
      return;
    }
    getText("/customers/" + encodeURIComponent(customerId) + "/contact_options").then(function (html) {
      applyOptions(field, html, false);
    }).catch(function () { /* the field keeps what it had */ });
  }

  function applyGst(input, gst) {
    if (input.type === "radio") input.checked = (input.value === "1") === gst;
    else input.checked = gst;
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }

  // A new customer chosen: its contacts, and GST as its country says.
  document.addEventListener("picker-change", function (ev) {
    var picker = ev.target;
    if (!picker.id || !ev.detail) return;
    var sel = "#" + picker.id;
    var id = String(ev.detail.id);
    document.querySelectorAll("[data-contacts-of='" + sel + "']").forEach(function (f) { loadContacts(f, id); });
    var gst = document.querySelectorAll("input[data-gst-of='" + sel + "']");
    if (!gst.length) return;
    fetch("/customers/" + encodeURIComponent(id) + "/sale_defaults").then(function (r) {
      return r.ok ? r.json() : null;
    }).then(function (d) {
      if (d) gst.forEach(function (input) { applyGst(input, !!d.gst); });
    }).catch(function () { /* GST stays as it is */ });
  });

  // ---- a contact added on the spot -------------------------------------------------

  // The one dialog of the page, outside every form, so that its own form is
  // never inside another.
  function dialog() {
    var d = document.getElementById("contact-spot");
    if (!d) {
      d = document.createElement("dialog");
      d.id = "contact-spot";
      d.className = "contact-spot";
      d.setAttribute("aria-label", "New contact");
      document.body.appendChild(d);
    }
    return d;
  }

  function closeDialog() {
    var d = dialog();
    if (!d) return;
    if (d.open) d.close();
    d.textContent = "";
  }

  document.addEventListener("click", function (ev) {
    var add = ev.target.closest("[data-contact-add]");
    if (add) {
      var d = dialog();
      var customer = customerOf(add.dataset.customerOf);
      var help = add.closest(".field").parentNode.querySelector(".help");
      if (help && help.dataset.was === undefined) help.dataset.was = help.textContent;
      if (!customer) {
        if (help) { help.textContent = "Choose the customer first; then add its contact person here."; help.classList.add("is-danger"); }
        return;
      }
      if (help) { help.textContent = help.dataset.was; help.classList.remove("is-danger"); }
      window.kez.busy(add, true);
      getText("/customers/" + encodeURIComponent(customer) + "/contacts/new?spot=1").then(function (html) {
        window.kez.busy(add, false);
        d.innerHTML = html;
        var form = d.querySelector("form");
        form.dataset.target = add.dataset.contactAdd;
        d.showModal();
        var first = form.querySelector("[autofocus]");
        if (first) first.focus();
      }).catch(function (e) {
        window.kez.busy(add, false);
        if (help) { help.textContent = window.kez.human(e.status || 0, e.text || "").message; help.classList.add("is-danger"); }
      });
      return;
    }
    var close = ev.target.closest("[data-close-form]");
    if (close && close.closest("#contact-spot")) closeDialog();
  });

  document.addEventListener("submit", function (ev) {
    var form = ev.target;
    if (!form.hasAttribute("data-contact-spot")) return;
    ev.preventDefault();
    window.kez.busy(form, true);
    fetch(form.getAttribute("action"), {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded", "HX-Request": "true" },
      body: new URLSearchParams(new FormData(form)).toString()
    }).then(function (resp) {
      return resp.text().then(function (text) {
        window.kez.busy(form, false);
        if (!resp.ok) { window.kez.explain(form, resp.status, text); return; }
        var field = document.querySelector(form.dataset.target);
        var name = (form.elements.first_name.value + " " + form.elements.last_name.value).trim();
        if (field) applyOptions(field, text, true);
        closeDialog();
        var help = field && field.closest(".field").parentNode.querySelector(".help");
        if (help) { help.textContent = "Contact " + name + " added and chosen."; help.classList.remove("is-danger"); }
      });
    }).catch(function () {
      window.kez.busy(form, false);
      window.kez.explain(form, 0, "");
    });
  });

  // ---- GST by country (settings) -----------------------------------------------------

  document.addEventListener("change", function (ev) {
    var box = ev.target;
    if (!box.matches || !box.matches("input[data-country-gst]")) return;
    var out = document.getElementById("country-gst-notice");
    var name = box.parentNode.textContent.trim();
    box.disabled = true;
    fetch(box.dataset.countryGst, {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: "gst=" + (box.checked ? "1" : "0")
    }).then(function (r) {
      return r.text().then(function (t) {
        box.disabled = false;
        if (out) out.textContent = "";
        if (!r.ok) {
          box.checked = !box.checked;
          window.kez.notify(window.kez.human(r.status, t).message, "danger", { box: out });
          return;
        }
        window.kez.notify(name + (box.checked ? ": new enquiries and documents start with GST." : ": they start without GST."), "success", { box: out });
      });
    }).catch(function () {
      box.disabled = false;
      box.checked = !box.checked;
      window.kez.notify(window.kez.human(0, "").message, "danger", { box: out });
    });
  });

  // ---- ABN ---------------------------------------------------------------------------

  function setupAbn(input) {
    if (input.dataset.abnReady) return;
    input.dataset.abnReady = "1";
    var box = document.getElementById(input.getAttribute("aria-describedby"));
    var stored = input.value;
    var timer = null, seq = 0, checked = stored;
    function check() {
      var typed = input.value;
      // A stored number is left alone until it is changed.
      if (typed === stored) { input.setCustomValidity(""); checked = typed; return Promise.resolve(true); }
      var mine = ++seq;
      return getText(input.dataset.abnCheck + "?abn=" + encodeURIComponent(typed)).then(function (html) {
        if (mine !== seq) return false;
        box.innerHTML = html;
        var problem = box.querySelector("[data-abn-problem]");
        input.setCustomValidity(problem ? problem.textContent : "");
        input.classList.toggle("is-danger", !!problem);
        checked = typed;
        return !problem;
      }).catch(function () { input.setCustomValidity(""); checked = typed; return true; });
    }
    input.addEventListener("input", function () {
      // The refusal was of the earlier text; a save now waits for the check.
      input.setCustomValidity("");
      clearTimeout(timer);
      timer = setTimeout(check, 300);
    });
    input.addEventListener("change", function () { clearTimeout(timer); check(); });
    // A save sent before the check of the last typing came back waits for it.
    input.form.addEventListener("submit", function (ev) {
      if (input.value === checked) return;
      ev.preventDefault();
      ev.stopImmediatePropagation();
      clearTimeout(timer);
      check().then(function (ok) {
        if (ok) input.form.requestSubmit();
        else input.reportValidity();
      });
    }, true);
  }

  function init(root) {
    root.querySelectorAll("input[data-abn-check]").forEach(setupAbn);
    // A list of names fills from the customer the form starts with.
    root.querySelectorAll("datalist[data-contacts-of]").forEach(function (list) {
      var id = customerOf(list.dataset.contactsOf);
      if (id) loadContacts(list, id);
    });
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", function () { init(document); });
  else init(document);
  document.addEventListener("htmx:afterSettle", function (e) { init(e.target); });
})();
