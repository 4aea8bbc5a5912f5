// Panels that change a record's related records in place: the address and
// contact forms of a customer (data-address-form), delete, archive and restore buttons
// (data-delete-url), and the attachment upload with its progress bar
// (data-upload-form). After a change the script fires the event named by
// data-changed on <body>; the panel that lists the records reloads on it.
(function () {
  "use strict";

  // Messages go through the pages' shared notifications (forms.js).
  function notice(selector, text, kind) {
    var box = selector && document.querySelector(selector);
    if (!box) return;
    box.textContent = "";
    if (!text) return;
    window.kez.notify(text, kind === "error" ? "danger" : "success", { box: box });
  }

  function formError(form, text, status) {
    if (status !== undefined) { window.kez.explain(form, status, text); return; }
    var box = form.querySelector(".form-result");
    if (!box) { window.alert(text); return; }
    window.kez.notify(text, "danger", { box: box });
  }

  function changed(name) {
    if (name) document.body.dispatchEvent(new CustomEvent(name, { bubbles: true }));
  }

  // Addresses: the form routes read URL-encoded fields. A new address is
  // answered with a notification fragment (is-danger when the insert
  // failed), a change with 204.
  document.addEventListener("submit", function (ev) {
    var form = ev.target;
    if (!form.hasAttribute("data-address-form")) return;
    ev.preventDefault();
    // An earlier save's message does not stay beside this one's outcome.
    notice(form.dataset.notice, "", "");
    var busy = function (on) { window.kez.busy(form, on); };
    busy(true);
    fetch(form.getAttribute("action"), {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded", "HX-Request": "true" },
      body: new URLSearchParams(new FormData(form)).toString()
    }).then(function (resp) {
      return resp.text().then(function (text) {
        busy(false);
        if (!resp.ok || text.indexOf("is-danger") >= 0) {
          if (resp.ok) formError(form, "The address could not be saved. Check that every field is filled in correctly and try again.");
          else formError(form, text, resp.status);
          return;
        }
        notice(form.dataset.notice, form.dataset.done, "ok");
        window.kez.saved(form);
        form.remove();
        changed(form.dataset.changed);
      });
    }).catch(function () {
      busy(false);
      formError(form, "", 0);
    });
  });

  document.addEventListener("click", function (ev) {
    var close = ev.target.closest("[data-close-form]");
    if (close) {
      var f = close.closest("form");
      if (f) f.remove();
      return;
    }
    var del = ev.target.closest("[data-delete-url]");
    if (!del) return;
    if (del.disabled) return;
    if (del.dataset.confirm && !window.confirm(del.dataset.confirm)) return;
    window.kez.busy(del, true);
    // A form's leftover refusal in the same panel is about something else.
    var panel = del.closest("section");
    if (panel) panel.querySelectorAll(".form-result").forEach(function (r) { r.textContent = ""; r.className = "form-result"; });
    fetch(del.dataset.deleteUrl, { method: del.dataset.method || "DELETE" }).then(function (resp) {
      return resp.text().then(function (text) {
        window.kez.busy(del, false);
        if (!resp.ok) { notice(del.dataset.notice, window.kez.human(resp.status, text).message, "error"); return; }
        notice(del.dataset.notice, del.dataset.done, "ok");
        changed(del.dataset.changed);
      });
    }).catch(function () {
      window.kez.busy(del, false);
      notice(del.dataset.notice, window.kez.human(0, "").message, "error");
    });
  });

  // Uploads go through XMLHttpRequest, which reports the bytes sent, so a
  // large file shows how far it has come and can be cancelled.
  function sizeText(n) {
    if (n < 1024) return n + " bytes";
    if (n < 1048576) return Math.round(n / 1024) + " KB";
    return (n / 1048576).toFixed(1) + " MB";
  }

  document.addEventListener("change", function (ev) {
    var input = ev.target;
    if (input.type !== "file") return;
    var label = input.closest(".file") && input.closest(".file").querySelector("[data-file-name]");
    if (label) label.textContent = input.files.length ? input.files[0].name + " (" + sizeText(input.files[0].size) + ")" : "No file chosen";
  });

  document.addEventListener("submit", function (ev) {
    var form = ev.target;
    if (!form.hasAttribute("data-upload-form")) return;
    ev.preventDefault();
    var file = form.querySelector("input[type=file]");
    // An earlier upload's message does not stay beside this one's outcome.
    notice(form.dataset.notice, "", "");
    var result = form.querySelector(".form-result");
    result.textContent = "";
    result.className = "form-result";
    if (!file.files.length) { formError(form, "Choose a file to upload."); return; }
    var box = form.querySelector(".upload-progress");
    var bar = box.querySelector("progress");
    var text = box.querySelector("[data-progress-text]");
    var submit = form.querySelector("[type=submit]");
    var cancel = form.querySelector("[data-cancel-upload]");
    var xhr = new XMLHttpRequest();
    function finish() {
      submit.disabled = false;
      submit.classList.remove("is-loading");
      cancel.hidden = true;
      box.hidden = true;
    }
    xhr.upload.addEventListener("progress", function (e) {
      if (!e.lengthComputable) return;
      var pct = Math.floor((e.loaded / e.total) * 100);
      bar.value = pct;
      bar.textContent = pct + "%";
      text.textContent = sizeText(e.loaded) + " of " + sizeText(e.total) + " (" + pct + "%)";
    });
    xhr.addEventListener("load", function () {
      finish();
      if (xhr.status < 200 || xhr.status >= 300) {
        formError(form, "Upload failed: " + (xhr.responseText.trim() || xhr.statusText));
        return;
      }
      notice(form.dataset.notice, "Uploaded “" + file.files[0].name + "”.", "ok");
      form.reset();
      form.querySelector("[data-file-name]").textContent = "No file chosen";
      changed(form.dataset.changed);
    });
    xhr.addEventListener("error", function () { finish(); formError(form, "Upload failed: the connection was lost."); });
    xhr.addEventListener("abort", function () { finish(); formError(form, "Upload cancelled."); });
    cancel.onclick = function () { xhr.abort(); };
    xhr.open("POST", form.getAttribute("action"));
    xhr.setRequestHeader("HX-Request", "true");
    bar.value = 0;
    text.textContent = "Starting…";
    box.hidden = false;
    cancel.hidden = false;
    submit.disabled = true;
    submit.classList.add("is-loading");
    xhr.send(new FormData(form));
  });
})();
