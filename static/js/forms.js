// Forms whose route reads JSON (data-json) and buttons that call a route
// (data-action). Field types come from data-kind: int, bool, nint (nullable
// number), nstring (nullable text), ntime (nullable date), json (a value
// that another script prepared); plain text otherwise. On success the page moves to data-redirect, where {id} stands
// for the id of the record the reply names. Tables with data-rows-from
// load their rows as JSON into the <template> row they hold; a search field
// with data-search-target reloads such a table from its data-search-url.
(function () {
  "use strict";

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

  function showResult(container, text) {
    var box = container.querySelector(".form-result") || document.getElementById("form-result");
    if (!box) { window.alert(text); return; }
    box.textContent = text;
    box.className = "form-result notification is-danger is-light";
  }

  function send(method, url, body, redirect, container) {
    var init = { method: method, headers: {} };
    if (body !== null) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    fetch(url, init).then(function (resp) {
      return resp.text().then(function (text) {
        if (!resp.ok) { showResult(container, text || resp.statusText); return; }
        var id = "";
        try { id = String(JSON.parse(text).id || ""); } catch (e) { /* no JSON reply */ }
        window.location = (redirect || window.location.pathname).replace("{id}", id || url.split("/").pop());
      });
    }).catch(function (err) { showResult(container, String(err)); });
  }

  // The text of one JSON member: nullable values show their value or nothing.
  function cellText(v, isDate) {
    if (v !== null && typeof v === "object") {
      if (v.Valid === false) return "";
      v = v.String !== undefined ? v.String : v.Int32 !== undefined ? v.Int32 : v.Time;
    }
    if (typeof v === "boolean") return v ? "Yes" : "No";
    v = v === undefined || v === null ? "" : String(v);
    // The zero date stands for a date not given.
    return isDate ? (v.slice(0, 10) === "0001-01-01" ? "" : v.slice(0, 10)) : v;
  }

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

  document.addEventListener("DOMContentLoaded", function () {
    document.querySelectorAll("table[data-rows-from]").forEach(function (t) { loadRows(t, t.dataset.rowsFrom); });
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

  document.addEventListener("submit", function (ev) {
    var form = ev.target;
    if (!form.hasAttribute("data-json")) return;
    ev.preventDefault();
    var body = {};
    Array.prototype.forEach.call(form.elements, function (el) {
      if (el.name) body[el.name] = fieldValue(el);
    });
    send(form.dataset.method || "POST", form.getAttribute("action"), body, form.dataset.redirect, form);
  });

  document.addEventListener("click", function (ev) {
    var button = ev.target.closest("[data-action]");
    if (!button) return;
    if (button.dataset.confirm && !window.confirm(button.dataset.confirm)) return;
    send(button.dataset.method || "POST", button.dataset.action, null, button.dataset.redirect, document);
  });
})();
