<?xml version="1.0" encoding="UTF-8"?>
<!-- A spreadsheet of the contacts: one row per contact after a header row, fields quoted as
     RFC 4180 has it, rows ended by CR LF, and UTF-8 with a byte-order mark, by which
     spreadsheet programs know the encoding. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:v="urn:ietf:params:xml:ns:vcard-4.0" xmlns:tx="urn:tolvanex:format"
    xmlns:str="http://exslt.org/strings" exclude-result-prefixes="v tx str">
  <tx:about title="Spreadsheet (CSV)">Comma-separated values for spreadsheet programs: one
    row per contact with its names, organisation, e-mails, telephones, addresses, birthday
    and note.</tx:about>
  <xsl:include href="_xcard.xsl"/>
  <xsl:output method="text" encoding="UTF-8" media-type="text/csv"/>

  <xsl:variable name="quote">"</xsl:variable>
  <xsl:variable name="end-of-row" select="'&#13;&#10;'"/>

  <xsl:template match="/">
    <xsl:text>&#xFEFF;</xsl:text>
    <xsl:text>Display name,Given name,Additional names,Family name,Prefix,Suffix,</xsl:text>
    <xsl:text>Organisation,Title,E-mail 1,E-mail 2,E-mail 3,</xsl:text>
    <xsl:text>Work phone,Home phone,Mobile phone,Fax,Other phone,</xsl:text>
    <xsl:text>Work address,Home address,Birthday,Note</xsl:text>
    <xsl:value-of select="$end-of-row"/>
    <xsl:apply-templates select="v:vcards/v:vcard"/>
  </xsl:template>

  <!-- A row is made inside an element of its own, which the text output leaves out but for
       its text: libxslt copies the text it appends to whole, so the rows go into one small
       text each rather than into one text as long as the whole sheet. -->
  <xsl:template match="v:vcard">
    <row><xsl:call-template name="row"/></row>
  </xsl:template>

  <xsl:template name="row">
    <xsl:variable name="n" select="(.//v:n)[1]"/>
    <xsl:variable name="emails" select=".//v:email"/>
    <xsl:call-template name="field">
      <xsl:with-param name="value"><xsl:call-template name="display-name"/></xsl:with-param>
    </xsl:call-template>
    <xsl:call-template name="name-part"><xsl:with-param name="values" select="$n/v:given"/></xsl:call-template>
    <xsl:call-template name="name-part"><xsl:with-param name="values" select="$n/v:additional"/></xsl:call-template>
    <xsl:call-template name="name-part"><xsl:with-param name="values" select="$n/v:surname"/></xsl:call-template>
    <xsl:call-template name="name-part"><xsl:with-param name="values" select="$n/v:prefix"/></xsl:call-template>
    <xsl:call-template name="name-part">
      <xsl:with-param name="values" select="$n/v:suffix"/>
      <xsl:with-param name="separator" select="', '"/>
    </xsl:call-template>
    <xsl:call-template name="field">
      <xsl:with-param name="value">
        <xsl:call-template name="joined">
          <xsl:with-param name="values" select="(.//v:org)[1]/v:text"/>
          <xsl:with-param name="separator" select="'; '"/>
        </xsl:call-template>
      </xsl:with-param>
    </xsl:call-template>
    <xsl:call-template name="field">
      <xsl:with-param name="value" select="(.//v:title)[1]/v:text"/>
    </xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="value" select="$emails[1]/v:text"/></xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="value" select="$emails[2]/v:text"/></xsl:call-template>
    <xsl:call-template name="field"><xsl:with-param name="value" select="$emails[3]/v:text"/></xsl:call-template>
    <!-- The numbers by kind, told apart in tel-kind's order: fax, mobile, work, home. -->
    <xsl:variable name="tels" select=".//v:tel"/>
    <xsl:variable name="no-fax" select="$tels[not(v:parameters/v:type/v:text[translate(., $upper, $lower) = 'fax'])]"/>
    <xsl:variable name="no-mobile" select="$no-fax[not(v:parameters/v:type/v:text[translate(., $upper, $lower) = 'cell'])]"/>
    <xsl:variable name="no-work" select="$no-mobile[not(v:parameters/v:type/v:text[translate(., $upper, $lower) = 'work'])]"/>
    <xsl:call-template name="phones">
      <xsl:with-param name="numbers" select="$no-mobile[v:parameters/v:type/v:text[translate(., $upper, $lower) = 'work']]"/>
    </xsl:call-template>
    <xsl:call-template name="phones">
      <xsl:with-param name="numbers" select="$no-work[v:parameters/v:type/v:text[translate(., $upper, $lower) = 'home']]"/>
    </xsl:call-template>
    <xsl:call-template name="phones">
      <xsl:with-param name="numbers" select="$no-fax[v:parameters/v:type/v:text[translate(., $upper, $lower) = 'cell']]"/>
    </xsl:call-template>
    <xsl:call-template name="phones">
      <xsl:with-param name="numbers" select="$tels[v:parameters/v:type/v:text[translate(., $upper, $lower) = 'fax']]"/>
    </xsl:call-template>
    <xsl:call-template name="phones">
      <xsl:with-param name="numbers" select="$no-work[not(v:parameters/v:type/v:text[translate(., $upper, $lower) = 'home'])]"/>
    </xsl:call-template>
    <xsl:call-template name="field">
      <xsl:with-param name="value">
        <xsl:apply-templates select="(.//v:adr[v:parameters/v:type/v:text[translate(., $upper, $lower) = 'work']])[1]"/>
      </xsl:with-param>
    </xsl:call-template>
    <xsl:call-template name="field">
      <xsl:with-param name="value">
        <xsl:apply-templates select="(.//v:adr[not(v:parameters/v:type/v:text[translate(., $upper, $lower) = 'work'])])[1]"/>
      </xsl:with-param>
    </xsl:call-template>
    <xsl:call-template name="field">
      <xsl:with-param name="value">
        <xsl:call-template name="date">
          <xsl:with-param name="value" select="normalize-space((.//v:bday)[1]/*[not(self::v:parameters)])"/>
        </xsl:call-template>
      </xsl:with-param>
    </xsl:call-template>
    <xsl:call-template name="field">
      <xsl:with-param name="value" select="(.//v:note)[1]/v:text"/>
      <xsl:with-param name="last" select="true()"/>
    </xsl:call-template>
    <xsl:value-of select="$end-of-row"/>
  </xsl:template>

  <!-- One part of the name in one field, whatever number of values it has: several values
       are joined by spaces (suffixes, as "Jr., M.D.", by commas). -->
  <xsl:template name="name-part">
    <xsl:param name="values"/>
    <xsl:param name="separator" select="' '"/>
    <xsl:call-template name="field">
      <xsl:with-param name="value">
        <xsl:call-template name="joined">
          <xsl:with-param name="values" select="$values"/>
          <xsl:with-param name="separator" select="$separator"/>
        </xsl:call-template>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <!-- The numbers, joined by "; ". -->
  <xsl:template name="phones">
    <xsl:param name="numbers"/>
    <xsl:call-template name="field">
      <xsl:with-param name="value">
        <xsl:for-each select="$numbers">
          <xsl:if test="position() > 1">; </xsl:if>
          <xsl:call-template name="tel-number"/>
        </xsl:for-each>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <!-- An address on lines: street, then postal code and locality, region, country. -->
  <xsl:template match="v:adr">
    <xsl:variable name="lines">
      <xsl:for-each select="v:pobox | v:ext | v:street">
        <xsl:if test="normalize-space(.) != ''">
          <xsl:text>&#10;</xsl:text><xsl:value-of select="normalize-space(.)"/>
        </xsl:if>
      </xsl:for-each>
      <xsl:if test="normalize-space(concat(v:code, v:locality)) != ''">
        <xsl:text>&#10;</xsl:text>
        <xsl:value-of select="normalize-space(concat(v:code, ' ', v:locality))"/>
      </xsl:if>
      <xsl:for-each select="v:region | v:country">
        <xsl:if test="normalize-space(.) != ''">
          <xsl:text>&#10;</xsl:text><xsl:value-of select="normalize-space(.)"/>
        </xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:value-of select="substring($lines, 2)"/>
  </xsl:template>

  <!-- A birthday as YYYY-MM-DD where it is a whole date; otherwise as written. The value is
       the birthday's element other than its parameters, which come first where it has any. -->
  <xsl:template name="date">
    <xsl:param name="value"/>
    <xsl:choose>
      <xsl:when test="string-length($value) = 8 and translate($value, '0123456789', '') = ''">
        <xsl:value-of select="concat(substring($value, 1, 4), '-', substring($value, 5, 2), '-',
                                     substring($value, 7, 2))"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$value"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One field and its separator. A field with a comma, a quote or a line break is quoted,
       its quotes doubled in one call, so that a field of any length is escaped without
       recursion. -->
  <xsl:template name="field">
    <xsl:param name="value"/>
    <xsl:param name="last" select="false()"/>
    <xsl:variable name="text" select="string($value)"/>
    <xsl:choose>
      <xsl:when test="contains($text, ',') or contains($text, $quote) or contains($text, '&#10;')
                      or contains($text, '&#13;')">
        <xsl:value-of select="$quote"/>
        <xsl:value-of select="str:replace($text, $quote, concat($quote, $quote))"/>
        <xsl:value-of select="$quote"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
    <xsl:if test="not($last)">,</xsl:if>
  </xsl:template>

</xsl:stylesheet>
