// The pages' shared behaviour.
//
// Forms whose route reads JSON (data-json) and buttons that call a route
// (data-action). Field types come from data-kind: int, bool, nint (nullable
// number), nstring (nullable text), ntime (nullable date), json (a value
// that another script prepared); plain text otherwise. On success the page
// moves to data-redirect, where {id} stands for the id of the record the
// reply names, and shows data-done there ("Saved." when absent). A button
// with data-undo offers to undo its action: data-undo is the route, with
// data-undo-method, data-undo-done and data-undo-redirect.
//
// Tables with data-rows-from load their rows as JSON into the <template> row
// they hold; a search field with data-search-target reloads such a table
// from its data-search-url.
//
// Feedback that every page shares (window.kez): notifications that can be
// dismissed, a message carried over to the next page, buttons disabled while
// their request runs, refusals explained next to the field they concern,
// a warning before leaving a form with unsaved changes, the navigation
// burger, "/" to the search box, and the enquiry status changed in place.
(function () {
  "use strict";

  var kez = window.kez = window.kez || {};
  var FLASH_KEY = "kez.flash";

  // ---- notifications ---------------------------------------------------

  function flashArea() {
    var area = document.getElementById("flash");
    if (!area) {
      area = document.createElement("div");
      area.id = "flash";
      area.className = "flash-area";
      area.setAttribute("aria-live", "polite");
      document.body.appendChild(area);
    }
    return area;
  }

  function dismissButton() {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "delete";
    b.setAttribute("aria-label", "Dismiss message");
    return b;
  }

  // A Bulma notification: kind is success, danger, warning or info. With
  // opts.undo ({label, run}) it carries an Undo button; success messages
  // without one leave by themselves after a while. opts.box puts it into
  // that element instead of the page's message area.
  kez.notify = function (text, kind, opts) {
    opts = opts || {};
    kind = kind || "success";
    var n = document.createElement("div");
    n.className = "notification is-light is-" + kind;
    n.setAttribute("role", kind === "danger" ? "alert" : "status");
    n.appendChild(dismissButton());
    var span = document.createElement("span");
    span.textContent = text;
    n.appendChild(span);
    if (opts.detail) {
      var details = document.createElement("details");
      details.className = "is-size-7 mt-1";
      var summary = document.createElement("summary");
      summary.textContent = "What the server said";
      var code = document.createElement("code");
      code.textContent = opts.detail;
      details.appendChild(summary);
      details.appendChild(code);
      n.appendChild(details);
    }
    if (opts.undo) {
      var undo = document.createElement("button");
      undo.type = "button";
      undo.className = "button is-small is-dark ml-3 undo-button";
      undo.textContent = opts.undo.label || "Undo";
      undo.addEventListener("click", function () {
        kez.busy(undo, true);
        opts.undo.run().then(function () { n.remove(); }, function () { kez.busy(undo, false); });
      });
      n.appendChild(undo);
    }
    var box = opts.box || flashArea();
    if (opts.box) box.textContent = "";
    box.appendChild(n);
    if (kind === "success" && !opts.undo && !opts.keep) {
      setTimeout(function () { if (n.parentNode) n.remove(); }, 8000);
    }
    return n;
  };

  // A message for the page the browser goes to next.
  kez.flash = function (text, kind, undo) {
    try {
      sessionStorage.setItem(FLASH_KEY, JSON.stringify({ text: text, kind: kind || "success", undo: undo || null }));
    } catch (e) { /* private mode: the next page simply says nothing */ }
  };

  function showFlash() {
    var raw = null;
    try { raw = sessionStorage.getItem(FLASH_KEY); sessionStorage.removeItem(FLASH_KEY); } catch (e) { return; }
    if (!raw) return;
    var f;
    try { f = JSON.parse(raw); } catch (e) { return; }
    var opts = {};
    if (f.undo) {
      opts.undo = { label: "Undo", run: function () { return runUndo(f.undo); } };
    }
    kez.notify(f.text, f.kind, opts);
  }

  function runUndo(u) {
    return request(u.method || "PUT", u.url, null).then(function (r) {
      if (!r.ok) {
        kez.notify("The change could not be undone. " + human(r.status, r.text).message, "danger");
        throw new Error(r.text);
      }
      if (u.done) kez.flash(u.done);
      goTo(u.redirect || window.location.href);
    }, function (err) {
      kez.notify("The change could not be undone: the server could not be reached.", "danger");
      throw err;
    });
  }

  // Any notification's close button removes it.
  document.addEventListener("click", function (ev) {
    var del = ev.target.closest(".notification > .delete");
    if (del) del.parentNode.remove();
  });

  // ---- busy buttons --------------------------------------------------------

  // Marks a form (its submit buttons) or one button as busy: disabled and
  // spinning while its request runs, so that a second click sends nothing.
  kez.busy = function (el, on) {
    if (!el) return;
    var buttons = el.tagName === "FORM"
      ? el.querySelectorAll("button[type=submit], button:not([type]), input[type=submit]")
      : [el];
    if (el.tagName === "FORM") {
      if (on) el.dataset.busy = "1"; else delete el.dataset.busy;
    }
    Array.prototype.forEach.call(buttons, function (b) {
      if (on) {
        b.dataset.wasDisabled = b.disabled ? "1" : "";
        b.disabled = true;
        b.classList.add("is-loading");
        b.setAttribute("aria-busy", "true");
      } else {
        b.disabled = b.dataset.wasDisabled === "1";
        b.classList.remove("is-loading");
        b.removeAttribute("aria-busy");
      }
    });
  };

  // A form whose request is still running refuses another submit (Enter
  // pressed twice, a second click that got through).
  document.addEventListener("submit", function (ev) {
    if (ev.target.dataset && ev.target.dataset.busy === "1") {
      ev.preventDefault();
      ev.stopImmediatePropagation();
    }
  }, true);

  // htmx forms and buttons: busy from the request until its answer; a reply
  // that sends the browser elsewhere keeps them disabled.
  document.addEventListener("htmx:beforeRequest", function (ev) {
    var elt = ev.detail && ev.detail.elt;
    if (!elt || ev.detail.requestConfig && ev.detail.requestConfig.verb === "get") return;
    kez.busy(elt.tagName === "FORM" ? elt : elt.closest("button") || null, true);
  });
  // A reply that sends the browser elsewhere is followed before
  // htmx:afterRequest: the form it saved must be clean by then, or leaving
  // asks whether to drop changes that were just stored.
  document.addEventListener("htmx:beforeOnLoad", function (ev) {
    var elt = ev.detail && ev.detail.elt, xhr = ev.detail && ev.detail.xhr;
    if (!elt || !xhr || xhr.status >= 400 || !xhr.getResponseHeader("HX-Redirect")) return;
    if (elt.tagName === "FORM") kez.saved(elt);
    kez.leaving();
    // Should the browser stay after all (a download, a refused navigation),
    // the work is done: say so and free the button rather than spin.
    setTimeout(function () {
      kez.busy(elt.tagName === "FORM" ? elt : elt.closest("button"), false);
      kez.flash((elt.dataset.done || "Saved.") + " Opening it…", "success");
    }, 5000);
  });
  // A save refused because someone else changed the record (409) comes
  // back as the form again, with both versions: it is shown like any form.
  document.addEventListener("htmx:beforeSwap", function (ev) {
    var xhr = ev.detail && ev.detail.xhr;
    if (xhr && xhr.status === 409 && xhr.getResponseHeader("HX-Retarget")) {
      ev.detail.shouldSwap = true;
      ev.detail.isError = false;
    }
  });
  document.addEventListener("htmx:afterRequest", function (ev) {
    var elt = ev.detail && ev.detail.elt;
    if (!elt || ev.detail.requestConfig && ev.detail.requestConfig.verb === "get") return;
    var xhr = ev.detail.xhr;
    // A refusal may redirect too (to the sign-in page): that saved nothing.
    var leaving = xhr && xhr.status < 400 && xhr.getResponseHeader("HX-Redirect");
    var form = elt.tagName === "FORM" ? elt : null;
    if (leaving) {
      if (form) kez.saved(form);
      if (elt.dataset.done) kez.flash(elt.dataset.done);
      return;
    }
    kez.busy(form || elt.closest("button"), false);
  });

  // ---- refusals in words a person understands ---------------------------

  function fieldFor(form, column) {
    if (!form || !form.elements) return null;
    var el = form.elements[column];
    if (el && el.length !== undefined && !el.tagName) el = el[0];
    if (!el) return null;
    // A hidden value chosen through a visible picker: point at the picker.
    if (el.type === "hidden") {
      var box = el.closest("[data-picker]");
      var visible = box && box.querySelector("[data-picker-input]");
      return visible || null;
    }
    return el;
  }

  function labelOf(el, column) {
    if (el) {
      var label = el.id && document.querySelector("label[for='" + el.id + "']");
      var text = label ? label.textContent : el.getAttribute("aria-label");
      if (text && text.trim()) return text.trim();
    }
    var words = String(column || "this field").replace(/_id$/, "").replace(/_/g, " ");
    return words.charAt(0).toUpperCase() + words.slice(1);
  }

  function chars(text) { return Array.from(String(text || "")).length; }

  function limitOf(el) {
    if (!el) return 0;
    return parseInt(el.dataset.max || el.getAttribute("maxlength") || "0", 10) || 0;
  }

  // The message for a refused request: { message, column } where column
  // names the field it concerns, when the reply names one.
  function human(status, text, form) {
    var raw = String(text || "").trim();
    var m;
    // The server's own refusal of a value: "abn: the text is longer than the
    // field holds". Put in the words of the long form below.
    if ((m = /^([a-z_]+): the text is longer than the field holds$/.exec(raw))) {
      raw = "Data too long for column '" + m[1] + "'";
    } else if ((m = /^([a-z_]+): (.+)$/.exec(raw)) && fieldFor(form, m[1])) {
      return { column: m[1], message: labelOf(fieldFor(form, m[1]), m[1]) + ": " + m[2] + "." };
    }
    if ((m = /Data too long for column '([^']+)'/i.exec(raw))) {
      var el = fieldFor(form, m[1]);
      var max = limitOf(el);
      var label = labelOf(el, m[1]);
      return {
        column: m[1],
        message: label + " is too long" + (max ? ": it can hold at most " + max + " characters" +
          (el ? " (it has " + chars(el.value) + ")" : "") : "") + ". Shorten it and save again."
      };
    }
    if ((m = /Incorrect (\w+) value: '([^']*)' for column [`']?([^`' ]+)[`']?/i.exec(raw))) {
      var kind = /int|decimal|double|float/.test(m[1]) ? "a number" : /date|time/.test(m[1]) ? "a date" : "a valid value";
      return { column: m[3], message: labelOf(fieldFor(form, m[3]), m[3]) + " must be " + kind + ": “" + m[2] + "” is not." };
    }
    if ((m = /Out of range value for column '([^']+)'/i.exec(raw))) {
      return { column: m[1], message: labelOf(fieldFor(form, m[1]), m[1]) + " is too large." };
    }
    if ((m = /Column '([^']+)' cannot be null/i.exec(raw))) {
      return { column: m[1], message: labelOf(fieldFor(form, m[1]), m[1]) + " must be filled in." };
    }
    if ((m = /foreign key constraint fails.*FOREIGN KEY \(`([^`]+)`\)/i.exec(raw))) {
      return { column: m[1], message: labelOf(fieldFor(form, m[1]), m[1]) + ": choose an entry from the list; the one given does not exist." };
    }
    if ((m = /Duplicate entry '([^']*)'/i.exec(raw))) {
      return { message: "“" + m[1] + "” is already in use. Choose another value." };
    }
    // A refusal for the account's role says why in words already.
    if (status === 403 && raw) return { message: raw };
    if (status === 404) return { message: "This record no longer exists; it may have been removed by someone else." };
    if (status === 400) return { message: "The server could not read what was sent. Check the numbers and dates in the form and try again." };
    if (status === 0) return { message: "The server could not be reached. Nothing was lost: try again in a moment." };
    return { message: "The server could not do this (" + (raw || "error " + status) + ")." };
  }
  kez.human = human;

  function clearFieldErrors(form) {
    if (!form || !form.querySelectorAll) return;
    form.querySelectorAll(".help.field-error").forEach(function (p) { p.remove(); });
    form.querySelectorAll("[aria-invalid=true]").forEach(function (el) {
      el.removeAttribute("aria-invalid");
      el.classList.remove("is-danger");
      el.removeAttribute("aria-describedby");
    });
  }

  function fieldError(el, message) {
    if (!el.id) el.id = "f-" + Math.random().toString(36).slice(2);
    el.classList.add("is-danger");
    el.setAttribute("aria-invalid", "true");
    var p = document.createElement("p");
    p.className = "help is-danger field-error";
    p.id = el.id + "-error";
    p.textContent = message;
    el.setAttribute("aria-describedby", p.id);
    var anchor = el.closest(".control") || el.closest(".select") || el;
    anchor.parentNode.insertBefore(p, anchor.nextSibling);
  }

  // What a field shows, in the words of the table below: the chosen
  // option's text for a list, Yes or No for a tick box.
  function shownValue(el) {
    if (el.type === "checkbox") return el.checked ? "Yes" : "No";
    if (el.tagName === "SELECT") {
      var o = el.selectedOptions && el.selectedOptions[0];
      return o ? o.textContent.trim() : el.value;
    }
    return el.value;
  }

  // Their stored value as the field would show it.
  function storedValue(el, v) {
    var kind = el.dataset.kind;
    var text = cellText(v, kind === "time" || kind === "ntime");
    if (el.type === "checkbox") return v ? "Yes" : "No";
    if (el.tagName === "SELECT") {
      var match = Array.prototype.find.call(el.options, function (o) { return o.value === text; });
      if (match) return match.textContent.trim();
    }
    return text;
  }

  // A save refused because someone else changed the record after the page
  // showed it: 409 with {message, version, theirs}. The message, then each
  // field whose stored value differs from the form's, theirs beside yours.
  // The form keeps the user's input and now carries their version, so a
  // second save stores the user's values over theirs on purpose.
  function explainStale(form, text) {
    var reply = null;
    try { reply = JSON.parse(text); } catch (e) { return false; }
    if (!reply || typeof reply.message !== "string") return false;
    clearFieldErrors(form);
    var box = form && form.querySelector && form.querySelector(".form-result");
    var n = kez.notify(reply.message, "danger", { box: box || null });
    n.classList.add("stale-save");
    if (!reply.theirs || !form || !form.elements) return true;
    var table = document.createElement("table");
    table.className = "table is-narrow is-fullwidth stale-versions";
    var head = table.createTHead().insertRow();
    ["Field", "Their version (saved)", "Yours (in the form)"].forEach(function (t) {
      var th = document.createElement("th");
      th.scope = "col";
      th.textContent = t;
      head.appendChild(th);
    });
    var body = table.createTBody();
    Array.prototype.forEach.call(form.elements, function (el) {
      if (!el.name || el.type === "hidden") return;
      if (!Object.prototype.hasOwnProperty.call(reply.theirs, el.name)) return;
      var theirs = storedValue(el, reply.theirs[el.name]), yours = shownValue(el);
      if (theirs === yours) return;
      var row = body.insertRow();
      var th = document.createElement("th");
      th.scope = "row";
      th.textContent = labelOf(fieldFor(form, el.name) || el, el.name);
      row.appendChild(th);
      row.insertCell().textContent = theirs;
      row.insertCell().textContent = yours;
    });
    var hint = document.createElement("p");
    if (body.rows.length) {
      n.appendChild(table);
      hint.textContent = "Save again to store yours in place of theirs, or leave with Cancel to keep theirs.";
    } else {
      hint.textContent = "Their change is not in the fields of this form. Save again to store yours.";
    }
    n.appendChild(hint);
    var version = form.elements.version;
    if (version && reply.version) version.value = reply.version;
    return true;
  }

  // Shows the refusal next to its field when the reply names one, and above
  // the form's buttons; the server's own words stay at hand under "What
  // the server said".
  kez.explain = function (form, status, text) {
    if (status === 409 && explainStale(form, text)) return;
    clearFieldErrors(form);
    var h = human(status, text, form);
    var el = h.column && fieldFor(form, h.column);
    if (el) { fieldError(el, h.message); el.focus(); }
    var box = form && form.querySelector && form.querySelector(".form-result");
    var raw = String(text || "").trim();
    kez.notify((el ? "Not saved. " : "") + h.message, "danger",
      { box: box || null, detail: raw && raw !== h.message ? raw : "" });
  };

  // Checks the limits the page knows before anything is sent.
  function checkLimits(form) {
    var bad = null;
    Array.prototype.forEach.call(form.querySelectorAll("[data-max]"), function (el) {
      var max = limitOf(el);
      if (!bad && max && chars(el.value) > max) bad = el;
    });
    if (!bad) return true;
    clearFieldErrors(form);
    var msg = labelOf(bad) + " is too long: it can hold at most " + limitOf(bad) +
      " characters (it has " + chars(bad.value) + "). Shorten it and save again.";
    fieldError(bad, msg);
    bad.focus();
    var box = form.querySelector(".form-result");
    if (box) kez.notify("Not saved. " + msg, "danger", { box: box });
    return false;
  }

  document.addEventListener("input", function (ev) {
    var el = ev.target;
    if (el.getAttribute && el.getAttribute("aria-invalid") === "true") {
      el.removeAttribute("aria-invalid");
      el.classList.remove("is-danger");
      var p = document.getElementById(el.id + "-error");
      if (p) p.remove();
    }
  });

  // ---- unsaved changes -------------------------------------------------------

  // Search boxes, filters and pagers (GET forms) hold nothing to lose, and
  // neither does a field without a name (a picker's search box): only the
  // named fields of a form that stores something are watched.
  function watched(form) {
    return form && form.tagName === "FORM" && !form.hasAttribute("data-no-unsaved-warning") &&
      !form.closest("[data-no-unsaved-warning]") && form.getAttribute("role") !== "search" &&
      (form.getAttribute("method") || "").toLowerCase() !== "get";
  }

  function markDirty(ev) {
    if (!ev.isTrusted) return;
    var el = ev.target;
    if (!el.form || !el.name || !watched(el.form)) return;
    el.form.dataset.dirty = "1";
  }
  document.addEventListener("input", markDirty);
  document.addEventListener("change", markDirty);
  document.addEventListener("reset", function (ev) { if (ev.target.dataset) delete ev.target.dataset.dirty; });

  // Called once a form's content is stored: leaving no longer warns.
  kez.saved = function (form) { if (form && form.dataset) delete form.dataset.dirty; };

  // A navigation that a save or a form's own submit started is what the
  // user asked for: it never asks whether to leave.
  var leavingOnPurpose = false;
  kez.leaving = function () { leavingOnPurpose = true; };
  // A plain form that posts and lets the browser follow (nothing stopped
  // its submit) is leaving on purpose. Seen last, after every other handler.
  window.addEventListener("submit", function (ev) {
    if (!ev.defaultPrevented) leavingOnPurpose = true;
  });

  window.addEventListener("beforeunload", function (ev) {
    if (leavingOnPurpose) return;
    var dirty = Array.prototype.some.call(document.querySelectorAll("form[data-dirty]"), function (f) {
      return document.contains(f) && !f.hidden && !f.closest("[hidden]");
    });
    if (!dirty) return;
    ev.preventDefault();
    ev.returnValue = "";
  });

  // ---- JSON forms and action buttons -------------------------------------------

  function fieldValue(el) {
    var v = el.value;
    switch (el.dataset.kind) {
      case "int": return v === "" ? 0 : parseInt(v, 10);
      case "bool": return el.checked;
      case "nint": return { Int32: v === "" ? 0 : parseInt(v, 10), Valid: v !== "" };
      case "nstring": return { String: v, Valid: v !== "" };
      case "time": return v === "" ? "0001-01-01T00:00:00Z" : v + "T00:00:00Z";
      case "ntime": return { Time: v === "" ? "0001-01-01T00:00:00Z" : v + "T00:00:00Z", Valid: v !== "" };
      case "json": return v === "" ? null : JSON.parse(v);
      default: return v;
    }
  }

  // Resolves to { ok, status, text }; a network failure rejects.
  function request(method, url, body) {
    var init = { method: method, headers: {} };
    if (body !== null && body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    return fetch(url, init).then(function (resp) {
      return resp.text().then(function (text) { return { ok: resp.ok, status: resp.status, text: text }; });
    });
  }
  kez.request = request;

  function goTo(url) {
    if (url === window.location.href || url === window.location.pathname + window.location.search) {
      window.location.reload();
    } else {
      window.location.assign(url);
    }
  }

  function undoOf(el, id) {
    if (!el.dataset.undo) return null;
    var fill = function (s) { return s && s.replace("{id}", id); };
    return {
      url: fill(el.dataset.undo), method: el.dataset.undoMethod || "PUT",
      done: el.dataset.undoDone || "Undone.", redirect: fill(el.dataset.undoRedirect) || ""
    };
  }

  function send(method, url, body, source, form) {
    kez.busy(form || source, true);
    request(method, url, body).then(function (r) {
      if (!r.ok) {
        kez.busy(form || source, false);
        kez.explain(form || document, r.status, r.text || String(r.status));
        return;
      }
      var id = "";
      try { id = String(JSON.parse(r.text).id || ""); } catch (e) { /* no JSON reply */ }
      id = id || url.split("/").filter(Boolean).pop();
      if (form) kez.saved(form);
      kez.flash(source.dataset.done || "Saved.", "success", undoOf(source, id));
      kez.leaving();
      goTo((source.dataset.redirect || window.location.pathname).replace("{id}", id));
    }).catch(function () {
      kez.busy(form || source, false);
      kez.explain(form || document, 0, "");
    });
  }

  document.addEventListener("submit", function (ev) {
    var form = ev.target;
    if (!form.hasAttribute("data-json")) return;
    ev.preventDefault();
    if (!checkLimits(form)) return;
    var body = {};
    Array.prototype.forEach.call(form.elements, function (el) {
      if (el.name) body[el.name] = fieldValue(el);
    });
    send(form.dataset.method || "POST", form.getAttribute("action"), body, form, form);
  });

  document.addEventListener("click", function (ev) {
    var button = ev.target.closest("[data-action]");
    if (!button || button.disabled) return;
    if (button.dataset.confirm && !window.confirm(button.dataset.confirm)) return;
    send(button.dataset.method || "POST", button.dataset.action, null, button, null);
  });

  // ---- tables filled from JSON -----------------------------------------------------

  // The text of one JSON member: nullable values show their value or nothing.
  var cellText = kez.cellText = function (v, isDate) {
    if (v !== null && typeof v === "object") {
      if (v.Valid === false) return "";
      v = v.String !== undefined ? v.String : v.Int32 !== undefined ? v.Int32 : v.Time;
    }
    if (typeof v === "boolean") return v ? "Yes" : "No";
    v = v === undefined || v === null ? "" : String(v);
    // The zero date stands for a date not given.
    return isDate ? (v.slice(0, 10) === "0001-01-01" ? "" : v.slice(0, 10)) : v;
  };

  function loadRows(table, url) {
    var body = table.tBodies[0], row = table.querySelector("template");
    fetch(url).then(function (resp) { return resp.ok ? resp.json() : []; }).then(function (rows) {
      body.textContent = "";
      (rows || []).forEach(function (rec) {
        var tr = row.content.firstElementChild.cloneNode(true);
        tr.querySelectorAll("[data-field]").forEach(function (cell) {
          cell.textContent = cellText(rec[cell.dataset.field], cell.hasAttribute("data-date"));
        });
        tr.querySelectorAll("[data-href]").forEach(function (a) {
          a.href = a.dataset.href.replace("{id}", encodeURIComponent(rec.id));
        });
        body.appendChild(tr);
      });
    });
  }

  // ---- enquiry status, changed in place ------------------------------------------------

  var statuses = null;
  function statusList() {
    if (!statuses) {
      statuses = fetch("/lookups/statuses").then(function (r) {
        if (!r.ok) throw new Error(r.statusText);
        return r.json();
      });
      statuses.catch(function () { statuses = null; });
    }
    return statuses;
  }

  // select[data-status-url]: its first option is the current status; the
  // list is filled from the statuses, and a change is stored at once.
  function setupStatusSelect(select) {
    if (select.dataset.ready) return;
    select.dataset.ready = "1";
    statusList().then(function (items) {
      var current = select.value;
      select.textContent = "";
      if (!items.some(function (s) { return String(s.id) === current; })) {
        var none = document.createElement("option");
        none.value = current;
        none.textContent = "(none)";
        select.appendChild(none);
      }
      items.forEach(function (s) {
        var o = document.createElement("option");
        o.value = String(s.id);
        o.textContent = s.name;
        select.appendChild(o);
      });
      select.value = current;
      select.dataset.current = current;
    }).catch(function () { select.disabled = true; select.title = "The statuses could not be loaded."; });
    select.addEventListener("change", function () {
      var previous = select.dataset.current;
      var name = select.selectedOptions[0] ? select.selectedOptions[0].textContent : "";
      var wrap = select.closest(".select");
      select.disabled = true;
      if (wrap) wrap.classList.add("is-loading");
      var done = function () { select.disabled = false; if (wrap) wrap.classList.remove("is-loading"); };
      request("PUT", select.dataset.statusUrl, { status_id: parseInt(select.value, 10) }).then(function (r) {
        done();
        if (!r.ok) {
          select.value = previous;
          var h = human(r.status, r.text);
          kez.notify("The status was not changed. " + h.message, "danger", { detail: r.text.trim() });
          return;
        }
        select.dataset.current = select.value;
        var what = select.dataset.statusOf ? " of “" + select.dataset.statusOf + "”" : "";
        kez.notify("Status" + what + " changed to “" + name + "”.", "success");
      }).catch(function () {
        done();
        select.value = previous;
        kez.notify("The status was not changed: the server could not be reached.", "danger");
      });
    });
  }

  // The status cell of an enquiry row (td[data-status-of]) becomes the same
  // control, named after the enquiry's title.
  function setupStatusCell(td) {
    if (td.dataset.ready) return;
    td.dataset.ready = "1";
    var row = td.closest("tr");
    var link = row && row.querySelector("a[href^='/enquiries/']");
    var title = link ? link.textContent.trim() : "#" + td.dataset.statusOf;
    var wrap = document.createElement("div");
    wrap.className = "select is-small status-select";
    var select = document.createElement("select");
    select.setAttribute("aria-label", "Status of " + title);
    select.dataset.statusUrl = "/enquiries/" + td.dataset.statusOf + "/status";
    select.dataset.statusOf = title;
    var o = document.createElement("option");
    o.value = td.dataset.statusId || "0";
    o.textContent = td.textContent.trim() || "(none)";
    select.appendChild(o);
    wrap.appendChild(select);
    td.textContent = "";
    td.appendChild(wrap);
    setupStatusSelect(select);
  }

  // ---- navigation, keyboard -------------------------------------------------------------

  document.addEventListener("click", function (ev) {
    var burger = ev.target.closest(".navbar-burger");
    if (!burger) return;
    var menu = document.getElementById(burger.getAttribute("aria-controls"));
    var open = burger.getAttribute("aria-expanded") !== "true";
    burger.setAttribute("aria-expanded", open ? "true" : "false");
    burger.classList.toggle("is-active", open);
    if (menu) menu.classList.toggle("is-active", open);
  });

  function editable(el) {
    return el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));
  }

  // "/" goes to the page's search box, as in most web applications.
  document.addEventListener("keydown", function (ev) {
    if (ev.key !== "/" || ev.ctrlKey || ev.metaKey || ev.altKey || editable(ev.target)) return;
    var box = document.querySelector("[data-search-shortcut]");
    if (!box) {
      box = Array.prototype.filter.call(document.querySelectorAll("main input[type=search]"), function (i) {
        return !i.form && !i.hasAttribute("data-picker-input") && i.offsetParent !== null;
      })[0];
    }
    if (!box) return;
    ev.preventDefault();
    box.focus();
    if (box.select) box.select();
  });

  function setup(root) {
    root.querySelectorAll("table[data-rows-from]").forEach(function (t) { loadRows(t, t.dataset.rowsFrom); });
    root.querySelectorAll("select[data-status-url]").forEach(setupStatusSelect);
    root.querySelectorAll("td[data-status-of]").forEach(setupStatusCell);
  }

  document.addEventListener("DOMContentLoaded", function () {
    showFlash();
    setup(document);
    document.querySelectorAll("[data-search-target]").forEach(function (input) {
      var timer = null;
      input.addEventListener("input", function () {
        clearTimeout(timer);
        timer = setTimeout(function () {
          var table = document.querySelector(input.dataset.searchTarget);
          var q = input.value.trim();
          loadRows(table, q ? table.dataset.searchUrl + encodeURIComponent(q) : table.dataset.rowsFrom);
        }, 300);
      });
    });
  });
  // After any swap: an outerHTML swap may name the old, detached element,
  // so the whole page is looked at; the set-ups skip what is ready.
  document.addEventListener("htmx:afterSettle", function () {
    document.querySelectorAll("select[data-status-url]").forEach(setupStatusSelect);
    document.querySelectorAll("td[data-status-of]").forEach(setupStatusCell);
  });
})();
