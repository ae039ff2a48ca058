<?xml version="1.0" encoding="UTF-8"?>
<!-- A printable contact sheet: one self-contained HTML page with a card per contact (its
     photo where the card carries one as a data: URI, name, organisation, numbers, e-mails
     and addresses), laid out for the screen and, by its print style, for A4 paper. It links
     nothing outside itself. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:v="urn:ietf:params:xml:ns:vcard-4.0" xmlns:tx="urn:tolvanex:format"
    exclude-result-prefixes="v tx">
  <tx:about title="Contact sheet (HTML)">A printable page of the contacts, one card each with
    photo, name, organisation, numbers, e-mails and addresses.</tx:about>
  <xsl:include href="_xcard.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:template match="/">
    <html lang="en">
      <head>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>Contacts</title>
        <style>
body { font-family: "Liberation Sans", Arial, sans-serif; margin: 2em; color: #222; background: #f4f4f2; }
h1 { font-size: 1.4em; font-weight: normal; margin: 0 0 1em; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(20em, 1fr)); gap: 1em; }
.card { display: flex; gap: 1em; background: #fff; border: 1px solid #ccc; border-radius: 6px; padding: 1em; break-inside: avoid; page-break-inside: avoid; }
.photo { width: 5rem; height: 5rem; flex: none; border-radius: 50%; object-fit: cover; background: #ddd; }
.initials { display: flex; align-items: center; justify-content: center; font-size: 1.6rem; color: #666; }
.name { font-size: 1.15em; font-weight: bold; margin: 0; }
.org { color: #555; margin: 0.1em 0 0.5em; }
dl { display: grid; grid-template-columns: auto 1fr; gap: 0.15em 0.8em; margin: 0; font-size: 0.92em; }
dt { color: #777; }
dd { margin: 0; overflow-wrap: anywhere; }
@page { size: A4; margin: 15mm; }
@media print {
  body { margin: 0; background: #fff; font-size: 10pt; }
  .cards { grid-template-columns: 1fr 1fr; gap: 4mm; }
  .card { border-color: #999; }
}
        </style>
      </head>
      <body>
        <h1>Contacts</h1>
        <div class="cards">
          <xsl:apply-templates select="v:vcards/v:vcard"/>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="v:vcard">
    <xsl:variable name="name"><xsl:call-template name="display-name"/></xsl:variable>
    <xsl:variable name="photo" select="(.//v:photo/v:uri[starts-with(., 'data:image/')])[1]"/>
    <section class="card">
      <xsl:choose>
        <xsl:when test="$photo">
          <img class="photo" src="{$photo}" alt=""/>
        </xsl:when>
        <xsl:otherwise>
          <div class="photo initials"><xsl:value-of select="substring($name, 1, 1)"/></div>
        </xsl:otherwise>
      </xsl:choose>
      <div>
        <p class="name"><xsl:value-of select="$name"/></p>
        <xsl:variable name="org">
          <xsl:call-template name="joined">
            <xsl:with-param name="values" select="(.//v:org)[1]/v:text"/>
            <xsl:with-param name="separator" select="', '"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:variable name="title" select="normalize-space((.//v:title)[1]/v:text)"/>
        <xsl:if test="$org != '' or $title != ''">
          <p class="org">
            <xsl:value-of select="$title"/>
            <xsl:if test="$title != '' and $org != ''">, </xsl:if>
            <xsl:value-of select="$org"/>
          </p>
        </xsl:if>
        <dl>
          <xsl:for-each select=".//v:tel">
            <xsl:variable name="kind"><xsl:call-template name="tel-kind"/></xsl:variable>
            <dt>
              <xsl:choose>
                <xsl:when test="$kind = 'work'">Work</xsl:when>
                <xsl:when test="$kind = 'home'">Home</xsl:when>
                <xsl:when test="$kind = 'mobile'">Mobile</xsl:when>
                <xsl:when test="$kind = 'fax'">Fax</xsl:when>
                <xsl:otherwise>Phone</xsl:otherwise>
              </xsl:choose>
            </dt>
            <dd><xsl:call-template name="tel-number"/></dd>
          </xsl:for-each>
          <xsl:for-each select=".//v:email/v:text">
            <dt>E-mail</dt>
            <dd><xsl:value-of select="."/></dd>
          </xsl:for-each>
          <xsl:for-each select=".//v:adr">
            <dt>
              <xsl:choose>
                <xsl:when test="v:parameters/v:type/v:text[translate(., $upper, $lower) = 'work']">Work address</xsl:when>
                <xsl:when test="v:parameters/v:type/v:text[translate(., $upper, $lower) = 'home']">Home address</xsl:when>
                <xsl:otherwise>Address</xsl:otherwise>
              </xsl:choose>
            </dt>
            <dd>
              <xsl:for-each select="v:pobox | v:ext | v:street">
                <xsl:if test="normalize-space(.) != ''">
                  <xsl:value-of select="normalize-space(.)"/><br/>
                </xsl:if>
              </xsl:for-each>
              <xsl:if test="normalize-space(concat(v:code, v:locality)) != ''">
                <xsl:value-of select="normalize-space(concat(v:code, ' ', v:locality))"/><br/>
              </xsl:if>
              <xsl:for-each select="v:region | v:country">
                <xsl:if test="normalize-space(.) != ''">
                  <xsl:value-of select="normalize-space(.)"/><br/>
                </xsl:if>
              </xsl:for-each>
            </dd>
          </xsl:for-each>
        </dl>
      </div>
    </section>
  </xsl:template>
</xsl:stylesheet>
