// The list pages (enquiries, customers, documents, products, purchase
// orders) keep their state in the address: ?page=, and the view, search or
// type of the list. Reload, Back and a shared link therefore show the same
// rows. This script:
// - builds the pager (first, previous, numbered pages, next, last, "page X of
//   Y") from the row count at /counts/{list};
// - loads another page or a search in place and records it in the address
//   (pushState for pages, replaceState while typing), and follows Back;
// - marks the current view (Current / Archived enquiries, document type);
// - keeps the CSV download link pointing at what the list shows;
// - fills the product and purchase-order tables page by page from the JSON
//   interface;
// - marks the list's search box as the one "/" puts the cursor in.
// Each list page holds one element with data-list and these attributes:
//   data-list         name of the list for /counts/ ("enquiries", ...)
//   data-path         address of the page ("/enquiries")
//   data-target       selector of the table block the server replaces
//   data-search-path  fragment address for a search ("/enquiries/search")
//   data-search-param name of the search parameter ("search" or "q")
//   data-keep         other parameters that belong to the view ("archived type")
//   data-page-size    rows per page
//   data-api, data-search-api  (JSON lists) where the rows come from
(function () {
  "use strict";

  var root = null;

  function cfg(name) { return root.getAttribute("data-" + name) || ""; }

  function currentParams() { return new URLSearchParams(window.location.search); }

  function pageOf(params) {
    // The server's rule: a signed decimal number, 1 when absent, unreadable or below 1.
    var s = params.get("page") || "";
    if (!/^[+-]?\d+$/.test(s)) return 1;
    var p = parseInt(s, 10);
    return p < 1 ? 1 : p;
  }

  // The parameters that describe the list (without the page).
  function listParams(params) {
    var out = new URLSearchParams();
    var search = (params.get(cfg("search-param")) || "").trim();
    if (search) {
      out.set(cfg("search-param"), search);
      return out;  // a search covers current rows only: it drops the view
    }
    cfg("keep").split(" ").forEach(function (k) {
      if (k && params.get(k)) out.set(k, params.get(k));
    });
    return out;
  }

  function withPage(params, page) {
    var out = new URLSearchParams(params);
    if (page > 1) out.set("page", String(page)); else out.delete("page");
    return out;
  }

  function address(params) {
    var q = params.toString();
    return cfg("path") + (q ? "?" + q : "");
  }

  // ---- the pager --------------------------------------------------------

  var countCache = {};

  function fetchCount(params) {
    var key = params.toString();
    if (countCache[key] !== undefined) return Promise.resolve(countCache[key]);
    return fetch("/counts/" + cfg("list") + (key ? "?" + key : ""))
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (j) { countCache[key] = j ? j.total : null; return countCache[key]; })
      .catch(function () { return null; });
  }

  function link(cls, text, page, params, current, label) {
    var a = document.createElement("a");
    a.className = cls;
    a.textContent = text;
    a.href = address(withPage(params, page));
    a.setAttribute("data-page", String(page));
    if (label) a.setAttribute("aria-label", label);
    if (current) {
      a.classList.add("is-current");
      a.setAttribute("aria-current", "page");
    }
    return a;
  }

  function disabled(cls, text) {
    var span = document.createElement("span");
    span.className = cls + " is-disabled";
    span.textContent = text;
    span.setAttribute("aria-disabled", "true");
    return span;
  }

  function item(child) {
    var li = document.createElement("li");
    li.appendChild(child);
    return li;
  }

  function ellipsis() {
    var s = document.createElement("span");
    s.className = "pagination-ellipsis";
    s.innerHTML = "&hellip;";
    return s;
  }

  // Rebuilds the pager of the table block from the row count; until the
  // count arrives (or when it cannot be had) the server's simple pager stays.
  function buildPager(block, params, page) {
    var nav = block && block.querySelector("[data-pager]");
    if (!nav) return;
    var noun = cfg("noun") || "rows";
    fetchCount(params).then(function (total) {
      if (total === null || !nav.isConnected) return;
      var size = parseInt(cfg("page-size"), 10) || 20;
      var pages = Math.max(1, Math.ceil(total / size));
      nav.textContent = "";
      nav.className = "pagination is-small is-centered";
      var summary = document.createElement("p");
      summary.className = "pager-summary has-text-grey is-size-7";
      summary.setAttribute("data-pager-summary", "");
      summary.textContent = "Page " + page + " of " + pages + " · " + total.toLocaleString("en-AU") + " " +
        (total === 1 ? cfg("noun-one") || noun : noun);
      nav.parentNode.insertBefore(summary, nav);
      var old = block.querySelectorAll("[data-pager-summary]");
      for (var i = 0; i < old.length - 1; i++) old[i].remove();
      // One page and on it: the summary says all there is to say.
      if (pages === 1 && page === 1) return;
      nav.appendChild(page > 1 ? link("pagination-previous", "Previous", Math.min(page - 1, pages), params)
                               : disabled("pagination-previous", "Previous"));
      nav.appendChild(page < pages ? link("pagination-next", "Next", page + 1, params)
                                   : disabled("pagination-next", "Next"));
      var list = document.createElement("ul");
      list.className = "pagination-list";
      var shown = {};
      [1, page - 1, page, page + 1, pages].forEach(function (p) { if (p >= 1 && p <= pages) shown[p] = true; });
      if (page > pages) shown[page] = true;
      var last = 0;
      Object.keys(shown).map(Number).sort(function (a, b) { return a - b; }).forEach(function (p) {
        if (last && p > last + 1) list.appendChild(item(ellipsis()));
        var label = p === 1 ? "First page, page 1" : p === pages ? "Last page, page " + p : "Page " + p;
        list.appendChild(item(link("pagination-link", String(p), p, params, p === page, label)));
        last = p;
      });
      nav.appendChild(list);
    });
  }

  // ---- loading a page of the list in place ------------------------------

  function fragmentAddress(params) {
    var search = params.get(cfg("search-param"));
    var base = search ? cfg("search-path") : cfg("path");
    var q = params.toString();
    return base + (q ? "?" + q : "");
  }

  function sync(params) {
    var page = pageOf(params);
    var lp = listParams(params);
    // The view the list shows: Current unless the address asks for archived
    // rows (a search always shows current ones).
    var views = Array.prototype.map.call(document.querySelectorAll("[data-view]"), function (el) {
      return el.getAttribute("data-view");
    });
    document.querySelectorAll("[data-view]").forEach(function (el) {
      var key = el.getAttribute("data-view-param") || "archived";
      var want = el.getAttribute("data-view");
      // A value the page does not know (archived=TRUE) shows the default view, as the server does.
      var have = lp.get(key) || "";
      if (views.indexOf(have) < 0) have = "";
      var on = have === want;
      (el.closest("li") || el).classList.toggle("is-active", on);
      el.classList.toggle("is-selected", on);
      el.classList.toggle("is-link", on && el.classList.contains("button"));
      if (on) el.setAttribute("aria-current", "page"); else el.removeAttribute("aria-current");
    });
    document.querySelectorAll("[data-show-when]").forEach(function (el) {
      var parts = el.getAttribute("data-show-when").split("=");
      el.hidden = (lp.get(parts[0]) || "") !== (parts[1] || "");
    });
    document.querySelectorAll("a[data-export]").forEach(function (a) {
      var q = lp.toString();
      a.href = a.getAttribute("data-export") + (q ? "?" + q : "");
    });
    var input = root.querySelector("[data-list-search]");
    var search = params.get(cfg("search-param")) || "";
    if (input && document.activeElement !== input) input.value = search;
    return { page: page, list: lp };
  }

  function show(params, how) {
    var state = sync(params);
    var full = withPage(state.list, state.page);
    if (how === "push") history.pushState({ list: true }, "", address(full));
    if (how === "replace") history.replaceState({ list: true }, "", address(full));
    if (cfg("api")) return loadJSON(full, state);
    var target = document.querySelector(cfg("target"));
    if (target) target.classList.add("is-loading-list");
    return htmx.ajax("GET", fragmentAddress(full), { target: cfg("target"), swap: "outerHTML" }).then(function () {
      buildPager(document.querySelector(cfg("target")), state.list, state.page);
    });
  }

  // ---- JSON lists (products, purchase orders) ---------------------------

  // The text of one JSON member, as forms.js shows it.
  function cellText(v, isDate) { return window.kez.cellText(v, isDate); }

  function loadJSON(params, state) {
    var block = document.querySelector(cfg("target"));
    var table = block.querySelector("table");
    var size = parseInt(cfg("page-size"), 10) || 20;
    var search = params.get(cfg("search-param"));
    var q = new URLSearchParams();
    if (search) q.set("q", search);
    q.set("limit", String(size));
    q.set("offset", String((state.page - 1) * size));
    var url = (search ? cfg("search-api") : cfg("api")) + "?" + q.toString();
    block.classList.add("is-loading-list");
    return fetch(url).then(function (r) { return r.ok ? r.json() : []; }).then(function (rows) {
      var body = table.tBodies[0], tpl = table.querySelector("template");
      body.textContent = "";
      (rows || []).forEach(function (rec) {
        var tr = tpl.content.firstElementChild.cloneNode(true);
        tr.querySelectorAll("[data-field]").forEach(function (cell) {
          cell.textContent = cellText(rec[cell.dataset.field], cell.hasAttribute("data-date"));
        });
        tr.querySelectorAll("[data-href]").forEach(function (a) {
          a.href = a.dataset.href.replace("{id}", encodeURIComponent(rec.id));
        });
        body.appendChild(tr);
      });
      if (!rows || rows.length === 0) {
        var tr = document.createElement("tr"), td = document.createElement("td");
        td.colSpan = table.tHead.rows[0].cells.length;
        td.className = "has-text-centered has-text-grey";
        td.textContent = search ? "Nothing found for “" + search + "”." : "Nothing here yet.";
        tr.appendChild(td);
        body.appendChild(tr);
      }
      block.classList.remove("is-loading-list");
      buildPager(block, state.list, state.page);
    });
  }

  // ---- wiring -----------------------------------------------------------

  function start() {
    root = document.querySelector("[data-list]");
    if (!root) return;
    var params = currentParams();
    var needsLoad = !!cfg("api") || !!(params.get(cfg("search-param")) || "").trim();
    if (needsLoad) {
      show(params, "replace");
    } else {
      var state = sync(params);
      buildPager(document.querySelector(cfg("target")), state.list, state.page);
    }

    // Pager links and view switches load in place and go into the history.
    root.addEventListener("click", function (ev) {
      var a = ev.target.closest("a[href]");
      if (!a || ev.defaultPrevented || ev.button !== 0 || ev.metaKey || ev.ctrlKey || ev.shiftKey || ev.altKey) return;
      if (!a.closest("[data-pager]")) return;
      var url = new URL(a.href, window.location.href);
      if (url.pathname !== cfg("path")) return;
      ev.preventDefault();
      show(url.searchParams, "push").then(function () {
        var top = root.querySelector(cfg("target"));
        if (top && top.getBoundingClientRect().top < 0) top.scrollIntoView();
      });
    });

    var input = root.querySelector("[data-list-search]");
    if (input) {
      var timer = null;
      var run = function () {
        var p = new URLSearchParams();
        var v = input.value.trim();
        if (v) p.set(cfg("search-param"), v);
        else listParams(currentParams()).forEach(function (val, key) { if (key !== cfg("search-param")) p.set(key, val); });
        show(p, "replace");
      };
      input.addEventListener("input", function () { clearTimeout(timer); timer = setTimeout(run, 300); });
      var form = input.closest("form");
      if (form) form.addEventListener("submit", function (ev) { ev.preventDefault(); clearTimeout(timer); run(); });
    }

    window.addEventListener("popstate", function () { show(currentParams(), null); });

    // forms.js sends "/" to the box marked so.
    if (input) input.setAttribute("data-search-shortcut", "");
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
